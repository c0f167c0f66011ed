module TARVIK
  # Everything the game reads as `args.inputs`. The direction shortcuts
  # merge the keyboard with the first controller, keyboard first.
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

    def up
      @keyboard.up || controller_one.up
    end

    def down
      @keyboard.down || controller_one.down
    end

    def left
      @keyboard.left || controller_one.left
    end

    def right
      @keyboard.right || controller_one.right
    end

    def directional_vector
      @keyboard.directional_vector || controller_one.directional_vector
    end

    def directional_angle
      @keyboard.directional_angle || controller_one.directional_angle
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

    def click
      @mouse.click ? @mouse.click.point : nil
    end

    def clear
      @mouse.clear
      @keyboard.clear
      @controllers.each(&:clear)
      @touch.clear
      @http_requests.clear
      @finger_one = @finger_two = nil
    end

    def serialize
      { controller_one: @controllers[0].serialize, controller_two: @controllers[1].serialize,
        controller_three: @controllers[2].serialize, controller_four: @controllers[3].serialize,
        keyboard: @keyboard.serialize, mouse: @mouse.serialize, text: @text.dup }
    end
  end
end
