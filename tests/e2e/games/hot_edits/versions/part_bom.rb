def part_label
  "part bom"
end
