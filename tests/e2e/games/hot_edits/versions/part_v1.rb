def part_label
  "part v1"
end
