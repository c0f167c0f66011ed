module TARVIK
  class Console
    # The button bar across the top of the open console. A click on a button
    # is the console's; a click elsewhere stays the game's. Every action is
    # guarded like a typed command: an error is printed and the console
    # keeps running.
    class Menu
      COLUMN_WIDTH = 100
      ROW_HEIGHT = 50
      MARGIN = 5
      TEXT_WRAP = 5
      BUTTON_ALPHA = 164
      REPLAY_FILE = "replay.txt"
      RECORDING_SEED = 100
      NOT_AVAILABLE = "* INFO: %s is not available in this build."
      ACTION_FAILED = "* EXCEPTION: The console menu's ~%s~ failed.\n%s"
      FULL_MENU = [
        [:scroll_up, 0, 6, "scroll up", :scroll_up_clicked],
        [:scroll_down, 0, 7, "scroll down", :scroll_down_clicked],
        [:scroll_end, 0, 8, "scroll end", :scroll_end_clicked],
        [:close_console, 0, 9, "close console", :close_clicked],
        [:hide_menu, 0, 10, "hide menu", :hide_menu_clicked],
        [:record_gameplay, 1, 7, "record gameplay", :record_clicked],
        [:start_replay, 1, 8, "start replay", :replay_clicked],
        [:framerate_diagnostics, 1, 9, "framerate diagnostics", :framerate_diagnostics_clicked],
        [:reset_game, 1, 10, "reset game", :reset_clicked],
        [:docs, 2, 10, "docs", :docs_clicked],
        [:itch_wizard, 2, 9, "itch wizard", :itch_wizard_clicked]
      ].freeze
      PRODUCTION_MENU = [
        [:record_gameplay, 0, 9, "record gameplay", :record_clicked],
        [:start_replay, 0, 10, "start replay", :replay_clicked]
      ].freeze
      SHOW_MENU = [:show_menu, 0, 10, "show menu", :show_menu_clicked].freeze

      attr_accessor :buttons
      attr_reader :console, :menu_shown

      def initialize(console)
        @console = console
        @buttons = []
      end

      def tick(args)
        @menu_shown ||= :hidden
        @buttons = build_buttons(args)
        out = args.outputs.reserved
        @buttons.each { |button| button[:primitives].each { |primitive| out << primitive } }

        mouse = args.inputs.mouse
        return unless mouse.click

        clicked = @buttons.find { |button| mouse.inside_rect?(button[:rect]) }
        return unless clicked

        mouse.click = nil
        guarded(clicked[:method]) { send(clicked[:method]) }
      end

      def build_buttons(args)
        specs = if $tarvik.production
                  PRODUCTION_MENU
                elsif @menu_shown == :hidden
                  [SHOW_MENU]
                else
                  FULL_MENU
                end
        list = specs.map { |id, row, col, text, method| button(id: id, row: row, col: col, text: text, method: method) }
        list.concat(game_buttons) if $tarvik.production || @menu_shown != :hidden
        list
      end

      # A game's own buttons; a failing `custom_buttons` leaves the rest working.
      def game_buttons
        extra = nil
        guarded(:custom_buttons) { extra = custom_buttons }
        extra.is_a?(Array) ? extra.select { |b| b.is_a?(Hash) && b[:rect] && b[:method] } : []
      end

      def custom_buttons
        []
      end

      def rect_for_layout(row, col)
        { x: MARGIN + (COLUMN_WIDTH + MARGIN) * col, y: $tarvik.args.grid.top - (ROW_HEIGHT + MARGIN + (ROW_HEIGHT + MARGIN) * row),
          w: COLUMN_WIDTH, h: ROW_HEIGHT }
      end

      def button(opts)
        rect = rect_for_layout(opts[:row], opts[:col])
        f = @console.font_style.line_height_px / 2
        x = rect[:x]
        y = rect[:y]
        w = rect[:w]
        h = rect[:h]
        primitives = [
          { x: x, y: y, w: w, h: h, r: 0, g: 0, b: 0, a: BUTTON_ALPHA, primitive_marker: :solid },
          { x: x, y: y, w: w, h: h, r: 255, g: 255, b: 255, primitive_marker: :border }
        ]
        String.wrapped_lines(opts[:text].to_s, TEXT_WRAP).each_with_index do |text, i|
          primitives << { x: x + w / 2, y: y + h / 2 + f - i * (f + 2), text: text.chomp, size_enum: -3,
                          alignment_enum: 1, r: 255, g: 255, b: 255, primitive_marker: :label }
        end
        { id: opts[:id], rect: rect, text: opts[:text], method: opts[:method], primitives: primitives }
      end

      def serialize
        { not_supported: to_s }
      end

      def guarded(name)
        yield
      rescue Exception => e
        puts format(ACTION_FAILED, name, e.message)
      end

      def not_available(what)
        puts format(NOT_AVAILABLE, what)
      end

      # ------------------------------------------------------------------
      # Actions
      # ------------------------------------------------------------------

      def show_menu_clicked
        @menu_shown = :visible
      end

      def hide_menu_clicked
        @menu_shown = :hidden
      end

      def scroll_up_clicked
        @console.scroll_up_half
      end

      def scroll_down_clicked
        @console.scroll_down_half
      end

      def scroll_end_clicked
        @console.scroll_to_bottom
      end

      def close_clicked
        @menu_shown = :hidden
        @console.hide
      end

      def record_clicked
        return not_available("Recording gameplay") unless $recording.respond_to?(:start)

        $recording.start(RECORDING_SEED)
      end

      def replay_clicked
        return not_available("Replay") unless $replay.respond_to?(:start)

        $replay.start(REPLAY_FILE)
      end

      def framerate_diagnostics_clicked
        @console.scroll_to_bottom
        $tarvik.framerate_diagnostics
      end

      def reset_clicked
        $tarvik.reset
      end

      def docs_clicked
        @console.scroll_to_bottom
        return not_available("The documentation") unless Kernel.respond_to?(:docs_classes)

        log(Kernel.docs_classes)
      end

      def itch_wizard_clicked
        @console.scroll_to_bottom
        wizard = $wizards.respond_to?(:itch) ? $wizards.itch : nil
        return not_available("The Itch wizard") unless wizard.respond_to?(:restart)

        wizard.restart
      end
    end
  end
end
