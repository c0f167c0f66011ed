require "app/b.rb"

def c_label
  "c v1"
end
