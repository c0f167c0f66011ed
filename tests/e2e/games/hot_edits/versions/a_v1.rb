require "app/b.rb"

def a_label
  "a v1"
end
