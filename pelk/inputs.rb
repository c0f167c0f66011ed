module TARVIK
  # A set of key flags (`key_down`, `key_held`, `key_up`): each flag holds
  # the tick count at which it became true. The key-name tables that turn
  # SDL key codes into names come with the keyboard work; until then only
  # `char` and `raw_key` of the last key event are kept.
  class KeyboardKeys
    attr_accessor :char, :raw_key

    def initialize
      @flags = {}
    end

    def set(names, value = true)
      Array(names).each { |name| @flags[name.to_sym] = value ? Kernel.tick_count : false }
      nil
    end

    def [](name)
      @flags[name.to_sym]
    end

    def truthy_keys
      @flags.keys.select { |name| @flags[name] }
    end

    def clear
      @flags.clear
      @char = nil
      @raw_key = nil
    end

    def serialize
      { truthy_keys: truthy_keys }
    end
  end

  class Keyboard
    attr_accessor :key_down, :key_held, :key_up, :has_focus

    def initialize
      @key_down = KeyboardKeys.new
      @key_held = KeyboardKeys.new
      @key_up = KeyboardKeys.new
      @has_focus = false
    end

    def clear
      @key_up.clear
      @key_held.clear
      @key_down.clear
    end

    def serialize
      { key_up: @key_up.serialize, key_held: @key_held.serialize, key_down: @key_down.serialize, has_focus: @has_focus }
    end
  end

  class MousePoint
    include Geometry
    attr_accessor :x, :y, :point, :created_at, :global_created_at

    def initialize(x, y)
      @x = x
      @y = y
      @point = [x, y]
      @created_at = Kernel.tick_count
      @global_created_at = Kernel.global_tick_count
    end

    def w
      0
    end

    def h
      0
    end

    def to_hash
      { x: @x, y: @y, created_at: @created_at, global_created_at: @global_created_at }
    end

    def serialize
      to_hash
    end
  end

  class Mouse
    attr_accessor :x, :y, :moved, :moved_at, :global_moved_at, :click, :up, :previous_click, :wheel,
                  :has_focus, :button_bits, :button_left, :button_middle, :button_right, :button_x1, :button_x2

    def initialize
      @x = 0
      @y = 0
      @has_focus = false
      @button_bits = 0
      @button_left = @button_middle = @button_right = @button_x1 = @button_x2 = false
    end

    def point
      [@x, @y]
    end

    def position
      point
    end

    def down
      @click
    end

    def clear
      if @click
        @previous_click = MousePoint.new(@click.x, @click.y)
        @previous_click.created_at = @click.created_at
        @previous_click.global_created_at = @click.global_created_at
      end
      @click = nil
      @up = nil
      @moved = nil
      @wheel = nil
    end

    def serialize
      { x: @x, y: @y, moved: @moved, moved_at: @moved_at, has_focus: @has_focus }
    end
  end

  class FingerTouch
    attr_accessor :moved, :moved_at, :global_moved_at, :down_at, :global_down_at, :touch_order, :first_tick_down, :x, :y

    def initialize
      @moved = false
      @moved_at = 0
      @global_moved_at = 0
      @down_at = 0
      @global_down_at = 0
      @touch_order = 0
      @first_tick_down = true
      @x = 0
      @y = 0
    end

    def point
      [@x, @y]
    end

    def serialize
      { x: @x, y: @y, touch_order: @touch_order, moved: @moved, moved_at: @moved_at,
        global_moved_at: @global_moved_at, down_at: @down_at, global_down_at: @global_down_at }
    end
  end

  # One game controller as the game reads it: connection, button flags and
  # stick values. Button names, directions and the helpers built on them
  # come with the controller work.
  class Controller
    attr_accessor :connected, :key_down, :key_held, :key_up,
                  :left_analog_x_raw, :left_analog_y_raw, :right_analog_x_raw, :right_analog_y_raw,
                  :left_analog_x_perc, :left_analog_y_perc, :right_analog_x_perc, :right_analog_y_perc

    def initialize
      @connected = false
      @key_down = KeyboardKeys.new
      @key_held = KeyboardKeys.new
      @key_up = KeyboardKeys.new
      @left_analog_x_raw = @left_analog_y_raw = @right_analog_x_raw = @right_analog_y_raw = 0
      @left_analog_x_perc = @left_analog_y_perc = @right_analog_x_perc = @right_analog_y_perc = 0
    end

    def activate_down(label)
      @key_down.set(label)
      @key_held.set(label)
    end

    def activate_held(label)
      @key_held.set(label)
    end

    def activate_up(label)
      @key_held.set(label, false)
      @key_up.set(label)
    end

    def clear
      @key_down.clear
      @key_held.clear
      @key_up.clear
    end

    def serialize
      { connected: @connected, key_down: @key_down.serialize, key_held: @key_held.serialize, key_up: @key_up.serialize }
    end
  end

  # Everything the game reads as `args.inputs`.
  class Inputs
    attr_reader :controllers, :keyboard, :mouse, :touch
    attr_accessor :http_requests, :finger_one, :finger_two, :finger_left, :finger_right, :text, :history

    def initialize
      @controllers = [Controller.new, Controller.new, Controller.new, Controller.new]
      @keyboard = Keyboard.new
      @mouse = Mouse.new
      @touch = {}
      @finger_one = nil
      @finger_two = nil
      @text = []
      @http_requests = []
    end

    def controller_one
      @controllers[0]
    end

    def controller_two
      @controllers[1]
    end

    def controller_three
      @controllers[2]
    end

    def controller_four
      @controllers[3]
    end

    def click
      @mouse.click ? @mouse.click.point : nil
    end

    def serialize
      { controller_one: @controllers[0].serialize, controller_two: @controllers[1].serialize,
        controller_three: @controllers[2].serialize, controller_four: @controllers[3].serialize,
        keyboard: @keyboard.serialize, mouse: @mouse.serialize, text: @text }
    end
  end
end
