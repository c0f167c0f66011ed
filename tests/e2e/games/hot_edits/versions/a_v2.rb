require "app/b.rb"

def a_label
  "a v2"
end
