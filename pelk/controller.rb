module TARVIK
  # One game controller as the game reads it: three sets of button flags,
  # the stick values (y pointing up) and whether it is connected.
  class Controller
    # Button flags of one set: nil when off, else the tick in which the
    # change shows (the events arrive before the tick count advances).
    class Keys
      include Serialize

      LABELS = [:up, :down, :left, :right, :a, :b, :x, :y, :l1, :r1, :l2, :r2, :l3, :r3, :start, :select, :home,
                :directional_up, :directional_down, :directional_left, :directional_right].freeze

      LABELS.each { |label| attr_accessor label }

      def back
        @select
      end

      def back=(value)
        @select = value
      end

      def guide
        @home
      end

      def guide=(value)
        @home = value
      end

      def activate(key)
        instance_variable_set("@#{key}", Kernel.tick_count + 1)
      end

      def deactivate(key)
        instance_variable_set("@#{key}", nil)
      end

      def clear
        LABELS.each { |label| deactivate(label) }
      end

      def truthy_keys
        LABELS.select { |label| instance_variable_get("@#{label}") }
      end
    end

    attr_accessor :key_down, :key_up, :key_held, :connected,
                  :left_analog_x_raw, :left_analog_y_raw, :left_analog_x_perc, :left_analog_y_perc,
                  :right_analog_x_raw, :right_analog_y_raw, :right_analog_x_perc, :right_analog_y_perc

    def initialize
      @key_down = Keys.new
      @key_up = Keys.new
      @key_held = Keys.new
      @left_analog_x_raw = @left_analog_y_raw = @right_analog_x_raw = @right_analog_y_raw = 0
      @left_analog_x_perc = @left_analog_y_perc = @right_analog_x_perc = @right_analog_y_perc = 0
      @connected = false
    end

    def activate_down(key)
      @key_down.activate(key)
      @key_held.deactivate(key)
      @key_up.deactivate(key)
    end

    # A hold keeps the tick of its first step. A press no tick of the game
    # has seen yet (the game's tick does not run in every step) stays in
    # key_down; the input reset after the next game tick clears it.
    def activate_held(key)
      @key_held.activate(key) unless @key_held.send(key) || @key_down.send(key)
      @key_up.deactivate(key)
    end

    def activate_up(key)
      @key_down.deactivate(key)
      @key_held.deactivate(key)
      @key_up.activate(key)
    end

    def up
      @key_up.up || @key_held.up
    end

    def down
      @key_up.down || @key_held.down
    end

    def left
      @key_up.left || @key_held.left
    end

    def right
      @key_up.right || @key_held.right
    end

    def clear
      @key_down.clear
      @key_up.clear
      @key_held.clear
    end

    def serialize
      { key_down: @key_down.serialize, key_held: @key_held.serialize, key_up: @key_up.serialize }
    end

    include DirectionalInputHelperMethods
  end
end
