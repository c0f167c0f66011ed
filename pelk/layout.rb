module TARVIK
  # The layout calculator (`args.layout`): the largest 16:9 area of the
  # logical screen is divided into 24 columns and 12 rows of square cells
  # with gutters, and positions on that grid become rectangles, points and
  # font sizes. Rows count from the top.
  class Layout
    COL_COUNT = 24
    ROW_COUNT = 12

    RECT_ERROR_TEXT = "LayoutTheory::rect unable to process opts %s."

    attr_accessor :rect_cache

    def initialize(w, h)
      @w = w
      @h = h
      @rect_cache = {}
      init_device(w, h)
    end

    def device
      @device
    end

    # Called after every reload, so a changed layout takes effect at once.
    def reset
      @primitives = nil
      @rect_cache.clear
      nil
    end

    def u_for_16x9(w, h)
      u = (w / 16.0).floor
      u = (h / 9.0).floor if u * 9 > h
      { u: u, w: u * 16, h: u * 9 }
    end

    def init_device(w, h)
      device = Device.new
      device.w = w
      device.h = h
      device.name = "Device"
      ratio = u_for_16x9(w, h)
      device.aspect.w = ratio[:w]
      device.aspect.h = ratio[:h]
      device.aspect.u = ratio[:u]

      safe = device.safe_area
      safe.w = ratio[:u] * 16
      safe.h = ratio[:u] * 9
      safe.margin.left = ((device.w - safe.w) / 2.0).floor
      safe.margin.right = safe.margin.left
      safe.margin.top = ((device.h - safe.h) / 2.0).floor
      safe.margin.bottom = safe.margin.top

      grid = device.grid_area
      grid.outer_gutter = __div__(device.w, 80)
      grid.gutter = __div__(device.w, 160)
      grid.w = safe.w - 2 * grid.outer_gutter
      grid.h = safe.h - 2 * grid.outer_gutter
      grid.margin.left = ((device.w - grid.w) / 2.0).floor
      grid.margin.right = grid.margin.left
      grid.margin.top = ((device.h - grid.h) / 2.0).floor
      grid.margin.bottom = grid.margin.top
      grid.col_count = COL_COUNT
      grid.row_count = ROW_COUNT
      grid.cell_w = (device.aspect.w - 2 * grid.outer_gutter - (COL_COUNT - 1) * grid.gutter) / COL_COUNT.to_f
      grid.cell_h = (device.aspect.h - 2 * grid.outer_gutter - (ROW_COUNT - 1) * grid.gutter) / ROW_COUNT.to_f

      control = device.control_area
      cell_size = grid.cell_w
      cell_size = grid.cell_h if grid.cell_h < grid.cell_w && grid.cell_h > 0
      control.cell_size = cell_size.floor
      control.w = control.cell_size * COL_COUNT + grid.gutter * (COL_COUNT - 1)
      control.h = control.cell_size * ROW_COUNT + grid.gutter * (ROW_COUNT - 1)
      control.margin.left = (device.w - control.w) / 2.0
      control.margin.right = control.margin.left
      control.margin.top = (device.h - control.h) / 2.0
      control.margin.bottom = control.margin.top

      @device = device
    end

    def check_math!
      @device.check_math!
    end

    def assert!(result, message)
      @device.assert!(result, message)
    end

    # -- Font sizes -------------------------------------------------------

    def font_size_cell
      cell_size / 1.33333
    end

    def font_size_xl
      font_size_cell
    end

    def font_size_lg
      font_size_cell * 0.8
    end

    def font_size_med
      font_size_cell * 0.7
    end

    def font_size
      font_size_cell * 0.7
    end

    def font_size_sm
      font_size_cell * 0.6
    end

    def font_size_xs
      font_size_cell * 0.5
    end

    def font_px_to_pt(px)
      (px / 1.33333).floor
    end

    def font_pt_to_px(pt)
      pt * 1.333333
    end

    def font_relative_size_enum(size_enum)
      size_enum = 1 if size_enum <= 0
      (font_size_med / 22) * size_enum
    end

    # -- Fixed rectangles ---------------------------------------------------

    def logical_rect
      @logical_rect ||= { x: 0, y: 0, w: @w, h: @h }
    end

    def safe_rect
      @safe_rect ||= { x: 0, y: 0, w: @w, h: @h }
    end

    def control_rect
      @control_rect ||= { x: @device.control_area.margin.left, y: @device.control_area.margin.top,
                          w: @device.control_area.w, h: @device.control_area.h }
    end

    # -- Grid measures ------------------------------------------------------

    def row_count
      ROW_COUNT
    end

    def row_max_index
      ROW_COUNT - 1
    end

    def col_count
      COL_COUNT
    end

    def col_max_index
      COL_COUNT - 1
    end

    def gutter
      @device.grid_area.gutter
    end

    def gutter_height
      gutter
    end

    def gutter_width
      gutter
    end

    def outer_gutter
      @device.grid_area.outer_gutter
    end

    def cell_size
      @device.control_area.cell_size
    end

    def cell_height
      cell_size
    end

    def cell_width
      cell_size
    end

    # Without an argument the layout's own width; with n the width of n cells.
    def w(n = nil)
      return @w if n.nil?

      rect(row: 0, col: 0, w: n, h: 1)[:w]
    end

    def h(n = nil)
      return @h if n.nil?

      rect(row: 0, col: 0, w: 1, h: n)[:h]
    end

    def row(n)
      rect(row: n, col: 0, w: 0, h: 0)[:y]
    end

    def row_from_bottom(n)
      row(row_max_index - n)
    end

    def col(n)
      rect(row: 0, col: n, w: 0, h: 0)[:x]
    end

    def col_from_right(n)
      col(col_max_index - n)
    end

    def calc_row_offset(opts = {})
      count = opts[:count] || opts[:length] || 0
      h = opts[:h] || 1
      (row_count - count * h) / 2.0
    end

    def calc_col_offset(opts = {})
      count = opts[:count] || opts[:length] || 0
      w = opts[:w] || 1
      (col_count - count * w) / 2.0
    end

    # -- Rectangles ---------------------------------------------------------

    # A band `h` cells high across the control area, `index` rows from the top.
    def rect_row(index, h)
      @rect_cache[[:row, index, h]] ||= begin
        height = (gutter * (h - 1) + cell_size * h).to_i
        height -= 1 if height % 2 != 0
        y = (control_rect[:y] + (gutter + cell_size) * index).to_i
        y += 1 if y % 2 != 0
        y = @device.h - y - height
        control_rect.merge(y: y, h: height, center_y: y + height / 2.0)
      end
    end

    # A band `w` cells wide down the control area, `index` columns from the left.
    def rect_col(index, w)
      @rect_cache[[:col, index, w]] ||= begin
        x = (control_rect[:x] + (gutter + cell_size) * index).to_i
        if x % 2 != 0
          x += index + 1 < col_count / 2.0 ? -1 : 1
        end
        width = (gutter * (w - 1) + cell_size * w).to_i
        width -= 1 if width % 2 != 0
        control_rect.merge(x: x, w: width, center_x: x + width / 2.0)
      end
    end

    def rect_defaults
      { row: nil, col: nil, h: 1, w: 1, dx: 0, dx_ratio: 1, dy: 0, dy_ratio: 1, dh_ratio: 1, dw_ratio: 1,
        merge: nil, rect: :control_rect }
    end

    # The rectangle of the cells at (row, col), w cells wide and h high,
    # adjusted by the options (offsets, ratios, maximum sizes, gutters).
    def rect(*all_opts)
      opts = all_opts.length == 1 ? all_opts[0] : all_opts.inject({}) { |merged, o| merged.merge(o) }
      opts[:row] = row_max_index - opts[:row_from_bottom] if opts[:row_from_bottom]
      opts[:col] = col_max_index - opts[:col_from_right] if opts[:col_from_right]
      opts = rect_defaults.merge(opts)
      opts[:row] ||= 0
      opts[:col] ||= 0

      raise format(RECT_ERROR_TEXT, opts) unless opts[:row] && opts[:col] && opts[:w] && opts[:h]

      column = rect_col(opts[:col], opts[:w])
      row = rect_row(opts[:row], opts[:h])
      result = control_rect.merge(x: column[:x], y: row[:y], w: column[:w], h: row[:h],
                                  center_x: column[:center_x], center_y: row[:center_y])

      max_height = opts[:max_height]
      if max_height && max_height >= 0 && result[:h] > max_height
        result[:y] += (result[:h] - max_height) * 2
        result[:h] = max_height
      end
      max_width = opts[:max_width]
      if max_width && max_width >= 0 && result[:w] > max_width
        result[:x] += (result[:w] - max_width) * 2
        result[:w] = max_width
      end

      if opts[:include_row_gutter]
        result[:x] -= gutter
        result[:w] += gutter * 2
      end
      if opts[:include_col_gutter]
        result[:y] -= gutter
        result[:h] += gutter * 2
      end

      result[:x] += opts[:dx] if opts[:dx]
      result[:x] *= opts[:dx_ratio] if opts[:dx_ratio]
      result[:y] += opts[:dy] if opts[:dy]
      result[:y] *= opts[:dy_ratio] if opts[:dy_ratio]
      result[:w] += opts[:dw] if opts[:dw]
      result[:w] *= opts[:dw_ratio] if opts[:dw_ratio]
      result[:h] += opts[:dh] if opts[:dh]
      result[:h] *= opts[:dh_ratio] if opts[:dh_ratio]

      result.merge!(opts[:merge]) if opts[:merge]
      result[:row] = opts[:row]
      result[:col] = opts[:col]
      result[:h] = 0 if result[:h] < 0
      result[:w] = 0 if result[:w] < 0

      if __grid_centered__?
        result[:x] -= 640
        result[:y] -= 360
      end
      result
    end

    # Rects for a group of elements placed one after another from a start
    # cell, each element's keys merged into its rect.
    def rect_group(opts)
      row = opts[:row] || 0
      row = row_max_index - opts[:row_from_bottom] if opts[:row_from_bottom]
      col = opts[:col] || 0
      col = col_max_index - opts[:col_from_right] if opts[:col_from_right]
      drow = opts[:drow] || 0
      dcol = opts[:dcol] || 0
      w = opts[:w] || 0
      h = opts[:h] || 0
      col = calc_col_offset(opts[:col_offset]) if opts[:col_offset]
      row = calc_row_offset(opts[:row_offset]) if opts[:row_offset]

      (opts[:group] || []).map do |element|
        layout = (element.is_a?(Hash) && element[:layout]) || {}
        options = layout.merge(row: row, col: col, merge: opts[:merge], w: w, h: h)
        result = rect(options).merge(element)
        if element.is_a?(Hash) && element.primitive_marker == :label
          result[:x] = result[:x] + result[:w] / 2.0 if element[:alignment_enum] == 1
          result[:x] = result[:x] + result[:w] if element[:alignment_enum] == 2
        end
        row += drow
        col += dcol
        result
      end
    end

    def point(opts = {})
      opts[:w] = 1
      opts[:h] = 1
      opts[:row] ||= 0
      opts[:col] ||= 0
      result = rect(opts)
      result[:x] = result[:x] + result[:w] * opts[:col_anchor] if opts[:col_anchor]
      result[:y] = result[:y] + result[:h] * opts[:row_anchor] if opts[:row_anchor]
      result
    end

    def rect_center(reference, target)
      dx = (reference.w - target.w) / 2.0
      dy = (reference.h - target.h) / 2.0
      [target.x - dx, target.y - dy, target.w, target.h]
    end

    # Every cell outlined and labelled "row,col", to see the grid while laying out.
    def debug_primitives(opts = {})
      @primitives ||= begin
        list = []
        COL_COUNT.times do |col|
          ROW_COUNT.times do |row|
            cell = rect(row: row, col: col).merge(opts)
            center = { x: cell[:x] + cell[:w] / 2.0, y: cell[:y] + cell[:h] / 2.0 }
            list << [cell.merge(primitive_marker: :border),
                     cell.merge(x: center[:x], y: center[:y], text: "#{row},#{col}", size_enum: -3,
                                vertical_alignment_enum: 1, alignment_enum: 1, primitive_marker: :label)]
          end
        end
        list
      end
    end

    def serialize
      { w: @w, h: @h, device: @device.serialize }
    end

    def inspect
      serialize.to_s
    end

    def to_s
      serialize.to_s
    end

    # Integer division when both are Integers (the VM's / gives a Float).
    def __div__(a, b)
      a.is_a?(Integer) && b.is_a?(Integer) ? a.div(b) : a / b
    end

    def __grid_centered__?
      $args && $args.grid && $args.grid.name == :center
    end
  end
end
