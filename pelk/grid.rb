module TARVIK
  # The game's coordinate space. Only the bottom-left origin exists yet (the
  # one every game starts with); the centre origin and the grid command to
  # the renderer come with the grid work.
  class Grid
    include Serialize
    SCREEN_Y_DIRECTION = -1.0

    attr_accessor :name, :bottom, :top, :left, :right, :center_x, :center_y, :rect,
                  :origin_x, :origin_y, :left_margin, :bottom_margin

    def initialize(runtime)
      @runtime = runtime
      origin_bottom_left!
    end

    def w
      @runtime.logical_width
    end

    def h
      @runtime.logical_height
    end

    def origin_bottom_left!
      return if @name == :bottom_left

      @name = :bottom_left
      @origin_x = 0.0
      @origin_y = h.to_f
      @left = 0.0
      @right = w.to_f
      @top = h.to_f
      @bottom = 0.0
      @left_margin = 0.0
      @bottom_margin = 0.0
      @center_x = w / 2.0
      @center_y = h / 2.0
      @rect = [@left, @bottom, w, h]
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

    def serialize
      { name: @name, bottom: @bottom, top: @top, left: @left, right: @right }
    end
  end
end
