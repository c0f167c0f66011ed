eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class GridTest < HvTest
  def test_origins_and_their_grid_commands
    rt = RuntimeFixture.create
    grid = rt.args.grid
    assert_equal [[0.0, 720.0, -1.0]], rt.ffi_draw.calls_of(:set_grid), "the runtime's creation sends the first origin"
    assert_equal [:bottom_left, 0.0, 1280.0, 720.0, 0.0, 640.0, 360.0],
                 [grid.name, grid.left, grid.right, grid.top, grid.bottom, grid.center_x, grid.center_y]
    assert_equal 720.0, grid.transform_y(0)
    assert_equal 20.0, grid.untransform_y(grid.transform_y(20))
    assert_equal [0.0, 0.0, 1280, 720], grid.rect
    # The logical size stays whole wherever a game prints it.
    assert_equal [Integer, Integer, Integer], [grid.right, grid.top, grid.origin_y].map(&:class)
    assert_equal ["710", "1270", "1280 x 720"], ["#{10.from_top}", "#{10.from_right}", "#{grid.right} x #{grid.top}"]
    assert_equal 1280, grid.rect.w
    assert_equal [640.0, 360.0], grid.center

    grid.origin_center!
    grid.origin_center!
    assert_equal [[0.0, 720.0, -1.0], [640.0, 360.0, -1.0]], rt.ffi_draw.calls_of(:set_grid)
    assert_equal [:center, -640.0, 640.0, 360.0, -360.0, 0.0, 0.0],
                 [grid.name, grid.left, grid.right, grid.top, grid.bottom, grid.center_x, grid.center_y]
    assert_equal 360.0, grid.transform_y(0)
    assert_equal 25.0, grid.untransform_y(grid.transform_y(25))
    assert_equal 650.0, grid.transform_x(10)
    assert_equal 10.0, grid.untransform_x(650.0)
    assert_equal [-640.0, -360.0, 1280, 720], grid.rect
    assert_equal [640.0, -360.0], grid.bottom_right
    assert_equal [0, 0, 1280, 720, 640.0, 360.0], [grid.x, grid.y, grid.w, grid.h, grid.w_half, grid.h_half]

    grid.origin_bottom_left!
    assert_equal 3, rt.ffi_draw.calls_of(:set_grid).length
  end

  def test_a_reset_puts_the_origin_back
    rt = RuntimeFixture.create
    rt.args.grid.origin_center!
    Kernel.tick_count = 5
    Kernel.global_tick_count = 5
    rt.reset
    assert_equal :bottom_left, rt.args.grid.name
    assert_equal [0.0, 720.0, -1.0], rt.ffi_draw.calls_of(:set_grid).last
  end
end

class LayoutTest < HvTest
  def layout
    TARVIK::Layout.new(1280, 720)
  end

  def test_device_for_the_logical_size
    d = layout.device
    assert_equal ["Device", 1280, 720], [d.name, d.w, d.h]
    assert_equal [1280, 720, 80], [d.aspect.w, d.aspect.h, d.aspect.u]
    assert_equal [1280, 720, 0, 0], [d.safe_area.w, d.safe_area.h, d.safe_area.margin.left, d.safe_area.margin.top]
    g = d.grid_area
    assert_equal [16, 8, 1248, 688, 16, 16, 24, 12], [g.outer_gutter, g.gutter, g.w, g.h, g.margin.left,
                                                      g.margin.top, g.col_count, g.row_count]
    assert (g.cell_w - 44.3333).abs < 0.001
    assert_equal 50.0, g.cell_h
    c = d.control_area
    assert_equal [44, 1240, 616, 20.0, 20.0, 52.0, 52.0],
                 [c.cell_size, c.w, c.h, c.margin.left, c.margin.right, c.margin.top, c.margin.bottom]
    layout.check_math!
    assert_equal [:w, :h, :gutter, :outer_gutter, :col_count, :row_count, :margin], g.serialize.keys
    assert_equal d.serialize.to_s, d.inspect
    d.control_area.w += 1
    assert_raises(RuntimeError, "Math for Width didn't pan out.") { d.check_math! }
  end

  def test_unit_of_the_16_by_9_area
    l = layout
    assert_equal({ u: 80, w: 1280, h: 720 }, l.u_for_16x9(1280, 800))
    assert_equal({ u: 44, w: 704, h: 396 }, l.u_for_16x9(1000, 400))
  end

  def test_rects_of_cells
    l = layout
    [
      [{ row: 0, col: 0 }, { x: 20, y: 624, w: 44, h: 44 }],
      [{ row: 11, col: 23 }, { x: 1216, y: 52, w: 44, h: 44 }],
      [{ row: 0, col: 0, dx: 10 }, { x: 30, y: 624 }],
      [{ row: 0, col: 0, w: 2, h: 3 }, { x: 20, y: 520, w: 96, h: 148 }],
      [{ row_from_bottom: 0, col_from_right: 0 }, { x: 1216, y: 52, row: 11, col: 23 }],
      [{ row: 0, col: 0, w: 4, max_width: 50 }, { x: 20 + (200 - 50) * 2, w: 50 }],
      [{ row: 0, col: 0, include_row_gutter: true }, { x: 12, w: 60 }],
      [{ row: 0, col: 0, include_col_gutter: true }, { y: 616, h: 60 }],
      [{ row: 0, col: 0, dw: -100 }, { w: 0 }],
      [{ row: 0, col: 0, merge: { r: 255 } }, { r: 255 }]
    ].each do |opts, expected|
      rect = l.rect(opts)
      expected.each { |key, value| assert_equal value, rect[key], "#{opts.inspect} #{key}" }
    end
    assert_equal 22.0 + 20, l.rect(row: 0, col: 0)[:center_x]
    merged = l.rect({ row: 1 }, { col: 2 })
    assert_equal [1, 2], [merged[:row], merged[:col]]
    assert_raises(RuntimeError, "LayoutTheory::rect unable to process opts") { l.rect(row: 0, col: 0, w: nil) }
  end

  def test_rows_columns_and_sizes
    l = layout
    assert_equal [676, 104, 20, 1216], [l.row(0), l.row_from_bottom(0), l.col(0), l.col_from_right(0)]
    assert_equal [44, 96, 44, 148], [l.w(1), l.w(2), l.h(1), l.h(3)]
    assert_equal [1280, 720], [l.w, l.h]
    assert_equal [12, 11, 24, 23, 8, 8, 16, 44, 44],
                 [l.row_count, l.row_max_index, l.col_count, l.col_max_index, l.gutter_height, l.gutter_width,
                  l.outer_gutter, l.cell_height, l.cell_width]
    assert_equal 16, l.font_px_to_pt(22)
    assert_equal 6.0, l.calc_col_offset(count: 3, w: 4)
    assert_equal 4.5, l.calc_row_offset(length: 3)
    assert (l.font_size_cell - 44 / 1.33333).abs < 1e-9
    assert (l.font_size_med - l.font_size_cell * 0.7).abs < 1e-9
    assert_equal l.font_relative_size_enum(1), l.font_relative_size_enum(-2)
    assert_equal({ x: 20.0, y: 52.0, w: 1240, h: 616 }, l.control_rect)
    assert_equal({ x: 0, y: 0, w: 1280, h: 720 }, l.logical_rect)
  end

  def test_groups_points_and_centres
    l = layout
    group = l.rect_group(row: 1, col: 2, dcol: 3, w: 2, h: 1,
                         group: [{ text: "a", alignment_enum: 1 }, { path: "p" }, { text: "c", alignment_enum: 2 }])
    assert_equal [2, 5, 8], group.map { |r| r[:col] }
    first = l.rect(row: 1, col: 2, w: 2, h: 1)
    assert_equal first[:x] + first[:w] / 2.0, group[0][:x], "a centred label sits at the middle of its rect"
    assert_equal "p", group[1][:path]
    third = l.rect(row: 1, col: 8, w: 2, h: 1)
    assert_equal third[:x] + third[:w], group[2][:x]
    offset = l.rect_group(col_offset: { count: 2, w: 2 }, row_offset: { count: 1 }, w: 2, h: 1, group: [{}])
    assert_equal [5.5, 10.0], [offset[0][:row], offset[0][:col]]

    point = l.point(row: 1, col: 1, col_anchor: 0.5, row_anchor: 1)
    cell = l.rect(row: 1, col: 1)
    assert_equal [cell[:x] + 22.0, cell[:y] + 44], [point[:x], point[:y]]
    assert_equal [5.0, 10.0, 20, 40], l.rect_center([0, 0, 10, 20], [0, 0, 20, 40])
  end

  def test_debug_primitives_outline_every_cell_until_reset
    l = layout
    list = l.debug_primitives(r: 200)
    assert_equal 24 * 12, list.length
    border, label = list[13]
    assert_equal [:border, 200, 1, 1], [border.primitive_marker, border[:r], border[:row], border[:col]]
    assert_equal ["1,1", :label, -3, 1, 1],
                 [label[:text], label.primitive_marker, label[:size_enum], label[:vertical_alignment_enum],
                  label[:alignment_enum]]
    assert_equal border[:x] + border[:w] / 2.0, label[:x]
    assert l.debug_primitives.equal?(list)
    l.reset
    assert_equal({}, l.rect_cache)
    assert !l.debug_primitives.equal?(list)
  end

  def test_the_centre_origin_shifts_every_rect
    rt = RuntimeFixture.create
    l = rt.args.layout
    before = l.rect(row: 0, col: 0)
    rt.args.grid.origin_center!
    after = l.rect(row: 0, col: 0)
    assert_equal [before[:x] - 640, before[:y] - 360], [after[:x], after[:y]]
  end
end
