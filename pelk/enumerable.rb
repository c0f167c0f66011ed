module Enumerable
  # Walks with `each`, so Ranges and Hashes add up as well as Arrays; a
  # start value lets Floats or vectors be summed from something other than 0.
  def sum(init = 0, &block)
    total = init
    each { |item| total += block ? block.call(item) : item }
    total
  end
end
