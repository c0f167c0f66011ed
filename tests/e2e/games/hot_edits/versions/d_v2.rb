def d_label
  "d v2"
end
