# The receiver of a `repl` block: nothing of the game's own objects, only
# `args` and an `assert` to check what the block computes.
class BareDefinitionsContainer
  attr_accessor :assert

  def initialize
    @assert = TARVIK::Assert.new if TARVIK.const_defined?(:Assert)
  end

  def args
    $tarvik.args
  end
end
