eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# An open console after a full slide, ready for clicks.
def open_console(production: false)
  rt = RuntimeFixture.create(production: production)
  rt.console.show
  61.times { rt.console.tick(rt.args) }
  rt
end

# Clicks the middle of the button with this id, ticks the console and tells whether the click was taken.
def click_button(rt, id)
  button = rt.console.menu.buttons.find { |b| b[:id] == id }
  raise "no button #{id}" unless button

  rect = button[:rect]
  click_at(rt, rect[:x] + rect[:w] / 2, rect[:y] + rect[:h] / 2)
end

def click_at(rt, x, y)
  mouse = rt.args.inputs.mouse
  mouse.x = x
  mouse.y = y
  mouse.click = TARVIK::MousePoint.new(x, y)
  before = rt.ffi_misc.texts.length
  rt.console.tick(rt.args)
  [mouse.click.nil?, rt.ffi_misc.texts[before..-1]]
end

class ConsoleMenuTest < HvTest
  def test_show_menu_then_the_full_set
    rt = open_console
    assert_equal [:show_menu], rt.console.menu.buttons.map { |b| b[:id] }
    assert_equal({ x: 1055, y: 665, w: 100, h: 50 }, rt.console.menu.buttons[0][:rect])
    taken, = click_button(rt, :show_menu)
    assert taken, "a click on a button is the console's"
    rt.console.tick(rt.args)
    ids = rt.console.menu.buttons.map { |b| b[:id] }
    assert_equal [:scroll_up, :scroll_down, :scroll_end, :close_console, :hide_menu, :record_gameplay,
                  :start_replay, :framerate_diagnostics, :reset_game, :docs, :itch_wizard], ids
    labels = rt.args.outputs.reserved.select { |p| p[:size_enum] == -3 }.map { |p| p[:text] }
    assert labels.include?("scroll") && labels.include?("up"), "one word per line: #{labels.inspect}"

    taken, = click_at(rt, 5, 5)
    assert !taken, "a click outside every button stays the game's"
  end

  def test_actions
    rt = open_console
    c = rt.console
    click_button(rt, :show_menu)
    rt.console.tick(rt.args)
    100.times { |i| c.add_text("l#{i}") }
    click_button(rt, :scroll_up)
    assert_equal c.lines_on_one_page.idiv(2), c.log_offset
    click_button(rt, :scroll_end)
    assert_equal 0, c.log_offset

    # Targets that are not in this build say so instead of failing.
    [[:record_gameplay, $recording], [:start_replay, $replay]].each do |id, target|
      taken, printed = click_button(rt, id)
      assert taken
      if target.respond_to?(:start)
        assert !printed.any? { |t| t.start_with?("* EXCEPTION") }, "#{id}: #{printed.inspect}"
      else
        assert printed.any? { |t| t.include?("is not available in this build") }, "#{id}: #{printed.inspect}"
      end
    end
    taken, printed = click_button(rt, :itch_wizard)
    assert !printed.any? { |t| t.include?("* FATAL") }, printed.inspect
    assert !c.disabled

    click_button(rt, :close_console)
    assert !c.visible?
    assert_equal :hidden, c.menu.menu_shown
  end

  # A game's button that raises is reported like a typed command; the console keeps working.
  def test_failing_custom_button_never_disables_the_console
    rt = open_console
    menu = rt.console.menu
    def menu.custom_buttons
      [button(id: :mine, row: 3, col: 0, text: "mine", method: :mine_clicked)]
    end
    def menu.mine_clicked
      raise "game code broke"
    end
    click_button(rt, :show_menu)
    rt.console.tick(rt.args)
    taken, printed = click_button(rt, :mine)
    assert taken
    assert printed.any? { |t| t.include?("game code broke") && t.start_with?("* EXCEPTION") }, printed.inspect
    assert !rt.console.disabled

    def menu.custom_buttons
      raise "building buttons broke"
    end
    rt.console.tick(rt.args)
    assert !rt.console.disabled
    assert rt.console.menu.buttons.length == 11, "the engine's buttons stay"
  end

  def test_production_shows_exactly_two
    rt = open_console(production: true)
    assert_equal [:record_gameplay, :start_replay], rt.console.menu.buttons.map { |b| b[:id] }
    assert_equal [:record_clicked, :replay_clicked], rt.console.menu.buttons.map { |b| b[:method] }
  end
end
