module TARVIK
  # The keyboard as the game reads it: keys that went down since the last
  # tick, keys down since an earlier tick and keys released since the last tick.
  class Keyboard
    attr_accessor :key_up, :key_held, :key_down, :has_focus

    def initialize
      @key_up = KeyboardKeys.new
      @key_held = KeyboardKeys.new
      @key_down = KeyboardKeys.new
      @has_focus = false
    end

    # An arrow counts in the tick it is released so a tap between two ticks
    # still moves; WASD stands in when no arrow is used.
    def left
      left_arrow || a
    end

    def right
      right_arrow || d
    end

    def up
      up_arrow || w
    end

    def down
      down_arrow || s
    end

    def left_arrow
      @key_up.left || @key_held.left
    end

    def right_arrow
      @key_up.right || @key_held.right
    end

    def up_arrow
      @key_up.up || @key_held.up
    end

    def down_arrow
      @key_up.down || @key_held.down
    end

    # Every object already answers `p`, so method_missing never sees it.
    def p
      @key_down.p || @key_held.p
    end

    def clear
      @key_up.clear
      @key_held.clear
      @key_down.clear
    end

    def serialize
      { key_up: @key_up.serialize, key_held: @key_held.serialize, key_down: @key_down.serialize,
        has_focus: @has_focus }
    end

    # A String, so `p` and string interpolation of the keyboard keep working.
    def inspect
      serialize.to_s
    end

    def to_s
      serialize.to_s
    end

    def key
      down = @key_down.truthy_keys
      held = @key_held.truthy_keys
      { down: down, held: held, down_or_held: (down + held).uniq, up: @key_up.truthy_keys }
    end

    def keys
      key
    end

    include DirectionalInputHelperMethods
  end
end
