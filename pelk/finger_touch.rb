module TARVIK
  # One finger on the screen, from finger-down to finger-up.
  class FingerTouch
    attr_accessor :moved, :moved_at, :global_moved_at, :down_at, :global_down_at, :touch_order, :first_tick_down,
                  :x, :y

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

    def position
      point
    end

    def inside_rect?(rect)
      MousePoint.point_inside_rect?(@x, @y, rect)
    end

    def inside_circle?(center, radius)
      MousePoint.point_inside_circle?(@x, @y, center, radius)
    end

    def serialize
      { x: @x, y: @y, touch_order: @touch_order, moved: @moved, moved_at: @moved_at,
        global_moved_at: @global_moved_at, down_at: @down_at, global_down_at: @global_down_at }
    end

    def to_s
      serialize.to_s
    end

    def inspect
      to_s
    end
  end
end
