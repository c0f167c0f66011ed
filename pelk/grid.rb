module TARVIK
  # The game's coordinate system (`args.grid`): the origin at the bottom-left
  # corner of the logical screen with y growing upwards, or at its centre.
  # Each change of origin sends one grid command; the host keeps that
  # transform for every scene until the next one.
  class Grid
    include Serialize

    SCREEN_Y_DIRECTION = -1.0

    attr_accessor :name, :bottom, :top, :left, :right, :center_x, :center_y, :rect,
                  :origin_x, :origin_y, :left_margin, :bottom_margin, :ffi_draw

    def initialize(runtime)
      @runtime = runtime
      @ffi_draw = runtime.ffi_draw
      origin_bottom_left!
    end

    def w
      @runtime.logical_width
    end

    def h
      @runtime.logical_height
    end

    def w_half
      w / 2.0
    end

    def h_half
      h / 2.0
    end

    def x
      0
    end

    def y
      0
    end

    # The point the last origin change made the centre.
    def center
      @center
    end

    def bottom_right
      [@right, @bottom].point
    end

    def origin_bottom_left!
      return if @name == :bottom_left

      @name = :bottom_left
      @origin_x = 0.0
      # The logical size as it is, an Integer: "#{10.from_top}" prints 710.
      @origin_y = h
      @left = 0.0
      @right = w
      @top = h
      @bottom = 0.0
      @left_margin = 0.0
      @bottom_margin = 0.0
      @center_x = w_half
      @center_y = h_half
      __origin_changed__
    end

    def origin_center!
      return if @name == :center

      @name = :center
      @origin_x = w_half
      @origin_y = h_half
      @left = -w_half
      @right = w_half
      @top = h_half
      @bottom = -h_half
      @left_margin = 0.0
      @bottom_margin = 0.0
      @center_x = 0.0
      @center_y = 0.0
      __origin_changed__
    end

    def transform_x(x)
      @origin_x + x
    end

    def untransform_x(x)
      x - @origin_x
    end

    # Window y grows downwards, grid y upwards; the same formula maps both ways.
    def transform_y(y)
      @origin_y + y * SCREEN_Y_DIRECTION
    end

    def untransform_y(y)
      @origin_y + y * SCREEN_Y_DIRECTION
    end

    def __origin_changed__
      @rect = [@left, @bottom, w, h].mark_as_rect!
      @center = [@center_x, @center_y].mark_as_point!
      @ffi_draw.set_grid(@origin_x.to_f, @origin_y.to_f, SCREEN_Y_DIRECTION)
    end
  end
end
