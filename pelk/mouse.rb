module TARVIK
  # The mouse as the game reads it. Position, focus and buttons persist;
  # click, up, moved and wheel describe only the tick just run.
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

    def inside_rect?(rect)
      MousePoint.point_inside_rect?(@x, @y, rect)
    end

    def inside_circle?(center, radius)
      MousePoint.point_inside_circle?(@x, @y, center, radius)
    end

    def intersect_rect?(other_rect)
      MousePoint.point_intersect_rect?(@x, @y, other_rect)
    end

    def down
      @click
    end

    # The click survives one tick as previous_click, with its creation ticks.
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
      result = {}
      if @click
        result[:click] = @click.to_hash
        result[:down] = @click.to_hash
      end
      result[:up] = @up.to_hash if @up
      result.merge(x: @x, y: @y, moved: @moved, moved_at: @moved_at, has_focus: @has_focus)
    end

    def to_s
      serialize.to_s
    end

    def inspect
      to_s
    end
  end
end
