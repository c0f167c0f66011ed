def part_label
  "part v2"
end
