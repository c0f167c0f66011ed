def b_label
  "b v1"
end
