module TARVIK
  # Directions shared by the keyboard and the game controllers. Classes
  # include it after defining the six methods it is built on.
  module DirectionalInputHelperMethods
    REQUIRED_METHODS = [:up, :down, :left, :right, :key_held, :key_down].freeze
    # Size of each component of a unit vector at 45 degrees.
    DIAGONAL = Math.cos(Math::PI / 4)

    def self.included(klass)
      present = REQUIRED_METHODS.map { |name| [name, klass.method_defined?(name)] }
      return if present.all? { |_, defined| defined }

      raise ["* ERROR:\n",
             "#{klass} must define the instance methods #{REQUIRED_METHODS.map { |n| ":#{n}" }.join(', ')} ",
             "to include TARVIK::DirectionalInputHelperMethods.\n",
             present.map { |name, defined| "** :#{name} #{defined}" }.join("\n"), "\n"].join
    end

    def left_right
      return -1 if left
      return 1 if right

      0
    end

    def up_down
      return 1 if up
      return -1 if down

      0
    end

    def directional_vector
      lr = left_right
      ud = up_down
      return nil if lr == 0 && ud == 0
      return [DIAGONAL * lr, DIAGONAL * ud, ud] if lr.abs == ud.abs

      [lr, ud]
    end

    def directional_angle
      return nil unless directional_vector

      Math.atan2(up_down, left_right) * 180 / Math::PI
    end

    # `ctrl_a` is true in the tick in which "a" was released while Control
    # was held; any other name reads the key as down, else held.
    def method_missing(m, *args)
      text = m.to_s
      if text.start_with?("ctrl_")
        key = text.split("_").last.to_sym
        define_singleton_method(m) do |*_|
          value = key_up.send(key)
          value ? key_up.control : value
        end
      else
        define_singleton_method(m) do |*_|
          key_down.send(m) || key_held.send(m)
        end
      end
      send(m)
    end
  end
end
