# The end of the method is missing.
def b_label
  "b broken"
