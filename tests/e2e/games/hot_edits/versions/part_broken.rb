# The end of the method is missing.
def part_label
  "part broken"
