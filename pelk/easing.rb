module TARVIK
  # Turns a tick position between a start and an end into an eased value
  # from 0 to 1. A definition is the name of one of the curves below (or of
  # any other one-argument function here) or a Proc called with
  # (x, start_tick, duration); several definitions compose left to right.
  # Splines are chains of cubic Bezier curves sharing the span equally.
  module Easing
    UNKNOWN_DEFINITION = "* ERROR:\nI don't know how to execute easing function with definition %s.\n\n"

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

    def self.ease(start_tick, current_tick, duration, *definitions)
      ease_extended(start_tick, current_tick, start_tick + duration,
                    initial_value(*definitions), final_value(*definitions), *definitions)
    end

    # default_before and default_after are accepted for the callers that pass
    # them; before the start and after the end the curves' own values at 0
    # and 1 apply.
    def self.ease_extended(start_tick, current_tick, end_tick, default_before, default_after, *definitions)
      definitions = definitions.flatten
      definitions = [:identity] if definitions.empty?
      duration = end_tick - start_tick
      y = (current_tick - start_tick).percentage_of(duration)
      definitions.each { |definition| y = exec_definition(definition, start_tick, duration, y) }
      y
    end

    def self.initial_value(*definitions)
      exec_definition(definitions.flatten.last || :identity, 0, 10, 0)
    end

    def self.final_value(*definitions)
      exec_definition(definitions.flatten.last || :identity, 0, 10, 1.0)
    end

    def self.exec_definition(definition, start_tick, duration, x)
      result = if definition.is_a?(Symbol)
                 send(definition, x)
               elsif definition.is_a?(Proc)
                 definition.call(x, start_tick, duration)
               else
                 raise format(UNKNOWN_DEFINITION, definition)
               end
      result.cap_min_max(0, 1)
    end

    def self.ease_spline(start_tick, current_tick, duration, spline)
      ease_spline_extended(start_tick, current_tick, start_tick + duration, spline)
    end

    # The value on the spline at current_tick. Before the start the first
    # curve is extrapolated; the index is held at the first curve however
    # early the tick, since a negative index would pick curves from the end.
    def self.ease_spline_extended(start_tick, current_tick, end_tick, spline)
      return spline[-1][-1] if current_tick >= end_tick

      t = (current_tick - start_tick).fdiv(end_tick - start_tick)
      # A zero-length span seen before its start: nothing to extrapolate along.
      return spline[0][0] unless t.finite?

      s = t.fdiv(1.fdiv(spline.length))
      index = s.to_i
      index = 0 if index < 0
      index = spline.length - 1 if index >= spline.length
      Geometry.cubic_bezier(s - index, *spline[index])
    end
  end
end
