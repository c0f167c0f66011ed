# The two tick counters every part of the engine reads. They live on the
# Kernel module object so that game code, the console and the runtime all
# see the same numbers; -1 means "not started yet".
module Kernel
  @tick_count = -1
  @global_tick_count = -1

  # The game's tick number (-1 until the game's first tick, again after a reset).
  def self.tick_count
    @tick_count
  end

  def self.tick_count=(value)
    @tick_count = value
  end

  # Ticks since the game became ready; a reset of the game leaves it alone.
  def self.global_tick_count
    @global_tick_count
  end

  def self.global_tick_count=(value)
    @global_tick_count = value
  end
end
