module TARVIK
  # The measures the layout computes once from the logical size: each is a
  # plain record that prints as the Hash of its attributes.
  module LayoutRecord
    def inspect
      serialize.to_s
    end

    def to_s
      serialize.to_s
    end
  end

  class Margin
    include LayoutRecord
    attr_accessor :left, :right, :top, :bottom

    def initialize
      @left = 0
      @right = 0
      @top = 0
      @bottom = 0
    end

    def serialize
      { left: @left, right: @right, top: @top, bottom: @bottom }
    end
  end

  # The largest 16:9 area of the device.
  class SafeArea
    include LayoutRecord
    attr_accessor :w, :h, :margin

    def initialize
      @w = 0
      @h = 0
      @margin = Margin.new
    end

    def serialize
      { w: @w, h: @h, margin: @margin.serialize }
    end
  end

  # The 24 x 12 cells inside the safe area, with gutters between them and
  # an outer gutter around them.
  class GridArea
    include LayoutRecord
    attr_accessor :w, :h, :gutter, :outer_gutter, :col_count, :row_count, :margin, :cell_w, :cell_h

    def initialize
      @w = 0
      @h = 0
      @gutter = 0
      @outer_gutter = 0
      @col_count = 0
      @row_count = 0
      @margin = Margin.new
    end

    def serialize
      { w: @w, h: @h, gutter: @gutter, outer_gutter: @outer_gutter, col_count: @col_count, row_count: @row_count,
        margin: @margin.serialize }
    end
  end

  # The grid with square cells of a whole number of pixels, centred on the device.
  class ControlArea
    include LayoutRecord
    attr_accessor :cell_size, :w, :h, :margin

    def initialize
      @cell_size = 0
      @w = 0
      @h = 0
      @margin = Margin.new
    end

    def serialize
      { cell_size: @cell_size, w: @w, h: @h, margin: @margin.serialize }
    end
  end

  # u is the unit: the 16:9 area is 16u x 9u.
  class AspectRatio
    include LayoutRecord
    attr_accessor :w, :h, :u

    def initialize
      @w = 0
      @h = 0
      @u = 0
    end

    def serialize
      { w: @w, h: @h, u: @u }
    end
  end

  class Device
    include LayoutRecord
    attr_accessor :name, :w, :h, :safe_area, :grid_area, :control_area, :aspect

    def initialize
      @name = ""
      @w = 0
      @h = 0
      @safe_area = SafeArea.new
      @grid_area = GridArea.new
      @control_area = ControlArea.new
      @aspect = AspectRatio.new
    end

    # The control area and its margins must cover the device exactly.
    def check_math!
      control = @control_area
      assert!(control.w + control.margin.left + control.margin.right == @w, "Math for Width didn't pan out.")
      assert!(control.h + control.margin.top + control.margin.bottom == @h, "Math for Height didn't pan out.")
    end

    def assert!(result, message)
      raise message unless result

      result
    end

    def serialize
      { name: @name, w: @w, h: @h, safe_area: @safe_area.serialize, grid_area: @grid_area.serialize,
        control_area: @control_area.serialize, aspect: @aspect.serialize }
    end
  end
end
