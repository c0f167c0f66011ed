require "app/b.rb"

def c_label
  "c v2"
end
