def d_label
  "d v1"
end
