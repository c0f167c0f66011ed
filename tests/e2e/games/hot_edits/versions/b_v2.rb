def b_label
  "b v2"
end
