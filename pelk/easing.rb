module TARVIK
  # Easing of a progress value between a start tick and an end tick. Only
  # the plain curves are here yet; spline easing and Proc definitions come
  # with the rest of the numeric helpers.
  module Easing
    def self.identity(x)
      x
    end

    def self.flip(x)
      1 - x
    end

    def self.quad(x)
      x * x
    end

    def self.cube(x)
      x * x * x
    end

    # Five factors, not four: the engine's curves have always been one step steeper than their names.
    def self.quart(x)
      x * x * x * x * x
    end

    def self.quint(x)
      x * x * x * x * x * x
    end

    # The eased progress of current_tick between start_tick and start_tick + duration, limited to 0..1.
    def self.ease(start_tick, current_tick, duration, *definitions)
      definitions = definitions.flatten
      definitions = [:identity] if definitions.empty?
      x = duration.to_f <= 0 ? 1.0 : (current_tick - start_tick) / duration.to_f
      x = 0.0 if x < 0
      x = 1.0 if x > 1
      definitions.inject(x) { |value, definition| send(definition, value) }
    end
  end
end

class Numeric
  # Progress from this tick (the start) over duration ticks of the game's tick count.
  def ease(duration, *definitions)
    TARVIK::Easing.ease(self, Kernel.tick_count, duration, *definitions)
  end

  # The same over the global tick count, which keeps running while the game is reset or paused.
  def global_ease(duration, *definitions)
    TARVIK::Easing.ease(self, Kernel.global_tick_count, duration, *definitions)
  end
end
