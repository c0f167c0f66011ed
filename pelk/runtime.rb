module TARVIK
  # Hides an object from reflection (for objects handed to games that should stay opaque).
  module Private
    def methods(*args)
      []
    end

    def private_methods(*args)
      []
    end

    def protected_methods(*args)
      []
    end

    def public_methods(*args)
      []
    end

    def callable_methods(*args)
      []
    end

    def instance_variables
      []
    end

    def respond_to_missing?(*args)
      false
    end

    def respond_to?(*args)
      false
    end

    def method(*args)
      nil
    end

    def matching_methods(*args)
      nil
    end

    def singleton_methods(*args)
      nil
    end
  end

  # The engine's Ruby object: one instance, made by the host at start-up and
  # called by the simulation step 60 times a second. Each `__sdl_tick__`
  # runs the engine's before-tick work, the game's `tick args` and the
  # after-tick work, once the game's main file and what it required loaded.
  class Runtime
    include CBridge
    include Deprecated
    include Hotload
    include FramerateDiagnostics
    include Framerate
    include Draw
    include Measure
    include DrawVR
    include Backup
    include AsyncRequire
    include Autocomplete
    include GameFiles
    include ErrorPause
    include Benchmark
    include SaveStateLoadState
    include LegacySounds
    include HTTP

    TICK_GATE_MS = 15
    EXCEPTIONS_DIR = "logs/exceptions"
    CURRENT_EXCEPTION_FILE = "logs/exceptions/current.txt"
    DEV_MODE_WARNING = "WARNING: YOU ARE IN AN UNOPTIMIZED DEV MODE."
    # exit or exit!, " in " and the file it came from (or nothing), the status.
    SYSTEM_EXIT_MESSAGE = "* INFO: ~%s~ called%s: quitting with exit status %d."
    ENGINE_SOURCE_MARKER = "pelk/top_level.rb"
    DEVELOPMENT_SERVER_PORT = 9001
    LOG_LEVEL_VALUES = { spam: 0, debug: 1, info: 2, warn: 3, error: 4, unfiltered: 2147483646 }
    PLATFORM_MAPPINGS = {
      "Mac OS X" => [:desktop, :macos, :osx, :mac, :macosx],
      "Windows" => [:desktop, :windows, :win],
      "Linux" => [:desktop, :linux, :nix],
      "Emscripten" => [:web, :wasm, :html, :emscripten],
      "iOS" => [:mobile, :ios],
      "Android" => [:mobile, :android]
    }

    attr_accessor :argv, :required_files, :files_reloaded, :paused, :time_per_tick, :reloaded_files,
                  :scheduled_callbacks, :suppress_hotload, :suppress_mailbox, :reload_list_history
    attr_reader :ffi_file, :ffi_mrb, :ffi_misc, :input_history, :recording, :console, :reserved_primitives,
                :ffi_draw, :args, :platform, :controller_config, :production, :logical_width, :logical_height,
                :device_width, :device_height, :binary_path, :current_framerate_render, :current_framerate_calc,
                :sdl_tick, :vrmode, :y_offset, :load_status, :exit_status

    # ------------------------------------------------------------------
    # Creation
    # ------------------------------------------------------------------

    def initialize(platform, production, vrmode, logical_width, logical_height, argv, binary_path, y_offset)
      $tarvik ||= self
      $runtime ||= self

      @binary_path = binary_path.to_s.strip
      @log_level = :on
      @platform = platform
      @production = production
      @vrmode = vrmode
      @argv = strip_command_line(argv)
      @ffi_file = FFI::File.new
      @ffi_misc = FFI::Misc.new
      @ffi_mrb = FFI::MRB.new
      @ffi_draw = FFI::Draw.new
      @device_width, @device_height = @ffi_misc.device_size
      @logical_width = logical_width
      @logical_height = logical_height

      @required_files ||= []
      @files_reloaded ||= []
      @reloaded_files ||= []
      @reserved_primitives ||= []
      @key_up_queue = []
      @recording = Recording.new(self)
      @console = Console.new
      @tests = Tests.new
      Trace.remember_engine_object_methods
      @args = Args.new(self, @recording)
      @quit_requested = false
      @exit_status = 0
      @rcb_release_mode = engine_sources_missing?
      @sound_queue = []
      @legacy_sound_index = 0
      @current_music = nil
      @scheduled_callbacks = {}
      @http_requests = []
      @controller_config = Controller::Config.new(self)
      @slowmo_factor = 1
      @load_status = :halvane_started
      @cursor_shown = true
      @current_framerate_calc = 60
      @current_framerate_render = 60
      @current_touch_count = 0
      @y_offset = y_offset
      @is_inside_tick = false
      @is_resetting = false

      log_warn(DEV_MODE_WARNING, "Engine") unless @rcb_release_mode

      @remote_hotload_client_wrapper = RemoteHotloadClientWrapper.new(self)
      @remote_hotload_client_wrapper.start if @platform == "iOS"
      @api = Api.new

      hotload_init
      framerate_init
      async_require_init
      __reset__

      $remote_hotload_client = @remote_hotload_client_wrapper
      $recording ||= @recording
      $replay ||= Replay
      $console ||= @console
      $args ||= @args
      $state ||= @args.state
      $grid ||= @args.grid
      $geometry ||= Geometry
      $tests ||= @tests
      $wizards ||= @args.wizards
      $fn ||= @args.fn
      $api ||= @api
      $layout ||= @args.layout
      $log ||= Log
      $cvars ||= @args.cvars
      $inputs ||= @args.inputs
      $outputs ||= @args.outputs
      $audio ||= @args.audio
    end

    # The host hands over a fixed-size buffer: surrounding blanks and the NUL tail go.
    def strip_command_line(text)
      text = text.to_s.dup
      text.chop! while text.end_with?("\0")
      text.strip
    end

    # An installed engine carries only its bytecode; a development install also has its sources.
    def engine_sources_missing?
      text = @ffi_file.read(ENGINE_SOURCE_MARKER)
      text.nil? || text.strip.empty?
    end

    # ------------------------------------------------------------------
    # Logging
    # ------------------------------------------------------------------

    LOG_LEVEL_VALUES.each do |name, value|
      define_method("log_#{name}") { |str, subsystem = nil| __log__(subsystem, value, str) }
    end

    # NUL characters would cut the message short on the native side.
    def __log__(subsystem, log_enum, str)
      @ffi_misc.log(subsystem, log_enum, str.to_s.delete("\0"))
    end

    # Messages sent by TARVIK::Log obey `log_level`; direct ones always go out.
    def log(obj, sender = nil, subsystem = nil)
      if sender == TARVIK::Log
        log_info(obj, subsystem) if log_level == :on
      elsif sender.nil?
        log_info(obj, subsystem)
      end
      nil
    end

    def register_cvar(name, desc, type, deflt)
      @ffi_misc.cvar_register(name, desc, type.to_s, deflt.to_s)
    end

    # ------------------------------------------------------------------
    # The step: __sdl_tick__ and the tick pipeline
    # ------------------------------------------------------------------

    # Called once per simulation step with SDL's milliseconds. Nothing raised
    # in here reaches the host: every exception is exported, shown in the
    # console and pauses the game; an `exit` quits.
    def __sdl_tick__(sdl_tick)
      held_back_file = nil
      GC.start
      @last_sdl_tick = sdl_tick if @last_sdl_tick.nil?
      @sdl_tick = sdl_tick
      eval_or_create_main_rb
      # A --no-tick script's tick count moves for its callbacks, but it runs
      # the files as they were when it started.
      hotload_if_needed unless @no_tick
      process_argsv
      return nil unless tick_gate_open?(sdl_tick)

      @last_sdl_tick = sdl_tick
      calc_wrapper
      (@simulation_speed - 1).abs.times { calc_wrapper }

      if @main_rb_load_exception && args.tick_count == 0
        held_back_file = @main_rb_load_exception[:file]
        raise take_main_rb_load_error_message
      end
      nil
    rescue SystemExit => e
      system_exit!(e)
    rescue Exception => e
      handle_tick_exception(e, held_back_file)
    end

    # The syntax error of the game's first load, held back for its first
    # tick, as the message to raise; forgotten once taken.
    def take_main_rb_load_error_message
      failed = @main_rb_load_exception
      @main_rb_load_exception = nil
      "** Failed to reload #{failed[:file]}.\n#{failed[:error]}\n\n"
    end

    # At most one pipeline run per 15 ms, so a step that catches up does not
    # tick the game back to back. A clock that goes backwards (a host clock
    # that wrapped) restarts the gate instead of closing it for good.
    def tick_gate_open?(sdl_tick)
      elapsed = sdl_tick - @last_sdl_tick
      if elapsed < 0
        @last_sdl_tick = sdl_tick
        return false
      end
      elapsed >= TICK_GATE_MS
    end

    def handle_tick_exception(e, file = nil)
      @last_tick_exception_global_at = Kernel.global_tick_count
      log_info("Game state and exception will be written to #{exception_export_file_name} and #{CURRENT_EXCEPTION_FILE}.")
      pretty_print_exception_and_export!(e)
      pause_for_error!(e, file)
      nil
    rescue Exception => report_failure
      # The report itself failed: say both, so the host never gets an exception to handle.
      pause_for_error!(e, file)
      log_error("* EXCEPTION: #{e.inspect}\n* EXCEPTION WHILE REPORTING IT: #{report_failure.inspect}", "Engine")
      nil
    end

    def calc_wrapper
      if @slowmo_factor && @slowmo_factor != 1
        @slowmo_factor_debounce ||= @slowmo_factor
        if @slowmo_factor_debounce > 0
          @slowmo_factor_debounce -= 1
        else
          @slowmo_factor_debounce = nil
        end
      end
      tick_cli_eval
      return if @no_tick

      tick_tarvik_engine_before
      tick_usr_engine
      tick_tarvik_engine_after
    end

    def slowmo_countdown_running?
      !@slowmo_factor_debounce.nil?
    end

    def tick_tarvik_engine_before
      @game_tick_ran = false
      stage_replay_values
      clear_draw_passes
      next_keyboard_inputs_before_tick
      args.inputs.http_requests = @http_requests.dup
      Kernel.global_tick_count += 1 if @load_status == :ready
      tick_console
      tick_notification
      draw_game_files_screen
      draw_paused_by_error_line
      @controller_config.tick(args) unless @platform == "iOS"
      @recording.tick
      render_replay_mouse
      args.state.__touched__ = false
      @remote_hotload_client_wrapper.tick
      return if skip_tick_usr_engine?

      advance_tick_count
    end

    # The game's tick count moves on, and what was scheduled for the new
    # count runs.
    def advance_tick_count
      Kernel.tick_count += 1
      args.state.tick_count = Kernel.tick_count
      callback = @scheduled_callbacks[Kernel.tick_count]
      callback.call if callback
    end

    def skip_tick_usr_engine?
      @paused || quit_after_startup_eval? || @controller_config.should_tick? || slowmo_countdown_running? ||
        @load_status != :ready || @is_reloading || eval_file_pending?
    end

    # The --eval file loads before the game's first tick. It is queued by the
    # first pipeline run, which may come only after the game became ready
    # (the step that made it ready found the 15 ms gate closed).
    def eval_file_pending?
      !@eval_path.nil? && !reload_completed?(@eval_path)
    end

    def tick_usr_engine
      return if skip_tick_usr_engine?

      @slowmo_was_invoked = false
      @game_tick_ran = true
      $perf_counter_outputs_push_count = 0
      $perf_counter_primitive_is_array = 0
      if @reset_next_tick
        rng_override, seed = @reset_next_tick
        @reset_next_tick = nil
        reset(rng_override, seed: seed)
      end
      tick_core
      @slowmo_factor = 1 unless @slowmo_was_invoked
    end

    # `inside_tick?` stays true only while the game's code runs: when the
    # game raises, the game is paused and whatever runs next (the console's
    # reset, say) is not inside the game's tick.
    def tick_core
      @is_inside_tick = true
      $top_level.tick(args) if Kernel.tick_count >= 0
    ensure
      @is_inside_tick = false
    end

    def tick_tarvik_engine_after
      $http_server_secret = nil
      tick_api
      check_framerate
      args.outputs.target = nil
      args.passes << args.outputs
      args.passes.each { |pass| pass.tick }
      expired = @http_requests.select { |request| request.ignore_tick_count <= Kernel.tick_count }
      expired.each { |request| request.reject }
      args.audio = {} unless args.audio.is_a?(Hash)
      migrate_legacy_sounds
      next_keyboard_inputs_after_tick
      clear_inputs
      start_server!(port: development_server_port, enable_in_prod: false)
      args.inputs.touch.each_value { |finger| finger.first_tick_down = false } if @game_tick_ran
      args.temp_state.clear!
    end

    def tick_console
      @console.tick(args)
    end

    def tick_api
      @api.tick(args)
    end

    def stage_replay_values
      @recording.stage_replay_values
    end

    def clear_draw_passes
      clear_draw_primitives(args.outputs)
      args.passes.each { |pass| clear_draw_primitives(pass) }
      args.passes.clear
      args.clear_render_targets
      args.clear_pixel_arrays
    end

    # While slow motion skips ticks the game's primitives stay on screen.
    def clear_draw_primitives(pass)
      pass.target = nil
      pass.width = nil
      pass.height = nil
      pass.clear_non_static unless slowmo_countdown_running?
      pass.clear_non_static_reserved
    end

    def audio
      @args.audio
    end

    def quit_requested?
      @quit_requested
    end

    # ------------------------------------------------------------------
    # Keyboard and input hand-over around the tick
    # ------------------------------------------------------------------

    # Keys released since the last tick leave key_down and key_held.
    def next_keyboard_inputs_before_tick
      return if slowmo_countdown_running?

      keyboard = args.inputs.keyboard
      keyboard.key_up.truthy_keys.each do |name|
        keyboard.key_down.set(name, false)
        keyboard.key_held.set(name, false)
      end
    end

    # What went down this tick is held from the next one on.
    def next_keyboard_inputs_after_tick
      return if slowmo_countdown_running?

      keyboard = args.inputs.keyboard
      keyboard.key_down.truthy_keys.each do |name|
        keyboard.key_down.set(name, false)
        keyboard.key_held.set(name, true)
      end
      keyboard.key_up.clear
    end

    def clear_inputs
      @files_reloaded.clear
      @reloaded_files.clear
      return if slowmo_countdown_running?

      # A controller edge is announced once; it stays until a tick of the
      # game has seen it, even across steps whose pipeline skips the game.
      if @game_tick_ran
        args.inputs.controllers.each do |controller|
          controller.key_down.clear
          controller.key_up.clear
        end
      end
      args.inputs.mouse.clear
      args.inputs.text.clear
      args.inputs.http_requests.clear
    end

    # ------------------------------------------------------------------
    # Load status
    # ------------------------------------------------------------------

    # Until the game folder holds app/main.rb the engine keeps looking, so
    # that creating the file starts the game.
    def eval_or_create_main_rb
      looking = @load_status == :halvane_started || (@load_status == :main_rb_first_time_load && @missing_main_rb_reported)
      return unless looking

      note_methods_before_main_rb unless @methods_before_main_rb
      if @ffi_file.path_exists("app/main.rbc")
        main_rb_found
        reload_if_needed("app/main.rbc", true)
      elsif @ffi_file.path_exists("app/main.rb")
        main_rb_found
        reload_if_needed("app/main.rb", true)
      else
        report_missing_main_rb
      end
      @load_status = :main_rb_first_time_load
    end

    def process_load_status
      return if @load_status == :ready || pending_reload?
      return unless main_rb_reload_completed?

      @load_status = :ready
      log_info("* INFO: ~TARVIK::Runtime#load_status~ set to ~:ready~.", "Engine")
      Kernel.tick_count = -1
      Kernel.global_tick_count = -1
      write_file_root("#{backup_directory}/boot.txt", Time.now.to_i.to_s)
      run_game_boot
      prepare_pixel_render_target
    end

    # The game's one-time start hook. It runs outside `__sdl_tick__`, so a
    # raise is reported here the way a raise in `tick` is (an exit quits),
    # instead of reaching the host.
    def run_game_boot
      # main.rb itself called exit: the game is not started.
      return if @quit_requested

      $top_level.boot(args) if $top_level.respond_to?(:boot)
    rescue SystemExit => e
      system_exit!(e)
    rescue Exception => e
      pretty_print_exception_and_export!(e)
      pause_for_error!(e)
    end

    # A white 1280 x 1280 target that solids drawn as sprites are cut from.
    def prepare_pixel_render_target
      pixel = $args.outputs[:pixel]
      pixel.w = 1280
      pixel.h = 1280
      pixel.solids << { x: 0, y: 0, w: 1280, h: 1280, r: 255, g: 255, b: 255 }
    end

    def inside_tick?
      @is_inside_tick
    end

    def last_reset_global_at
      @last_reset_global_at || -1
    end

    def last_tick_exception_global_at
      @last_tick_exception_global_at || -1
    end

    def last_reset_caller
      @last_reset_caller || []
    end

    # ------------------------------------------------------------------
    # Exceptions and export
    # ------------------------------------------------------------------

    def exception_export_file_name
      "#{EXCEPTIONS_DIR}/game_state_#{args.state.tick_count}.txt"
    end

    def pretty_print_exception_and_export!(e)
      text = __pretty_print_exception__(e)
      export!(text)
      @exception_occured = true
      # Unlike the flag above, not cleared by the next clean load: a
      # --no-tick or --test run fails once anything went wrong in it.
      @error_reported_in_run = true
      @console.show(@is_reloading ? :exception_on_load : :exception)
      if @console.command_set_at != Kernel.global_tick_count
        command = docs_command_from(text) || "$tarvik.reset seed: #{@seed}"
        @console.set_command(command, @console.show_reason)
      end
      text
    end

    # A report may name the documentation to read next: "** docs: $docs.something".
    def docs_command_from(text)
      marker = "** docs: "
      start = text.index(marker)
      return nil unless start

      rest = text[(start + marker.length)..-1]
      stop = rest.index(marker)
      command = (stop ? rest[0...stop] : rest).strip
      command.empty? ? nil : command
    end

    def export!(comments = nil, file_name_override = nil)
      text = ""
      if comments
        text = comments.to_s.split("\n").map { |line| "# #{line.strip}" }.join("\n") + "\n\n"
      end
      text += "Game State:\n#{args.serialize}"
      file_name = file_name_override || exception_export_file_name
      @ffi_file.write_root(CURRENT_EXCEPTION_FILE, text)
      @ffi_file.write_root(file_name, text)
      file_name
    rescue Exception => e
      log_info("* ERROR:\n" \
               "Exporting the game state failed:\n" \
               "\n" \
               "Export exception: #{e}.\n" \
               "\n" \
               "Original comments: #{comments || '(none)'}.\n" \
               "\n" \
               "If the export exception above looks confusing, you should let Halvane know about this error.\n" \
               "\n")
      nil
    end

    # ------------------------------------------------------------------
    # Pause, reset, quit
    # ------------------------------------------------------------------

    def pause!
      @paused = true
    end

    def paused?
      @paused
    end

    def unpause!
      clear_draw_passes
      reset_framerate_calculation
      @paused = false
      @paused_by_error_in = nil
    end

    # No reset before the game has ticked once.
    def reset(rng_override = nil, seed: @seed)
      return if Kernel.tick_count <= 0

      unpause! if @console.visible?
      __reset__(rng_override, seed: seed)
    end

    def reset_next_tick(rng_override = nil, seed: @seed)
      @reset_next_tick = [rng_override, seed]
      nil
    end

    def __reset__(rng_override = nil, seed: @seed)
      return if @last_reset_ran_at && @last_reset_ran_at == Kernel.global_tick_count

      @last_reset_ran_at = Kernel.global_tick_count
      @is_resetting = Kernel.global_tick_count
      nil.unassign_method_missing unless $disable_nil_coersion
      reset_framerate_calculation
      Entity.strict_entities.clear
      Trace.untrace_classes!
      pin_root_values
      mark_ruby_file_for_reload("app/main.rb") if @load_status == :ready && Kernel.global_tick_count > 1000

      if @args
        reset_state
        Kernel.tick_count = -1
        args.state.tick_count = -1
        args.outputs.clear
        args.audio.is_a?(Hash) ? args.audio.clear : (args.audio = {})
        forget_legacy_music
        clear_draw_passes
        $top_level.reset if $top_level.respond_to?(:reset)
      end

      unpause!
      @console.hide
      @console.toast_ids.clear
      set_rng(seed || rng_override || Time.now.to_i)
      @is_resetting = false
      args.grid.origin_bottom_left!
      if @is_inside_tick
        @last_reset_global_at = Kernel.global_tick_count
        @last_reset_caller = caller
      end
      Entity.__reset_id__!
    end

    # The state object stays the same (the game and `$state` hold it); only its contents go.
    def reset_state
      args.state.clear!
      args.state.as_hash[:entity_id] = Entity.id!
    end

    # Values a tool or a game may have broken are made usable again.
    def pin_root_values
      @required_files = [] unless @required_files.is_a?(Array)
      @files_reloaded = [] unless @files_reloaded.is_a?(Array)
      @reloaded_files = [] unless @reloaded_files.is_a?(Array)
      @reserved_primitives = [] unless @reserved_primitives.is_a?(Array)
      @scheduled_callbacks = {} unless @scheduled_callbacks.is_a?(Hash)
      @paused = false if @paused.nil?
      @time_per_tick ||= 16
    end

    def request_quit
      log_info("* INFO: Quit requested (#{Kernel.global_tick_count}).", "Engine")
      @quit_requested = true
    end

    # Ends the run with a failure status (the host exits with `exit_status`).
    def request_quit_with_failure(status = 1)
      @exit_status = status
      request_quit
    end

    # `exit` (a SystemExit) reached what ran the game's code: a file as it
    # loaded (file names it), the tick or the console. The run ends as a quit
    # does, with the status asked for; the files queued behind it do not load
    # and are not said to have loaded. The line before the quit's own says
    # where the exit came from.
    def system_exit!(e, file = nil)
      status = e.respond_to?(:status) && e.status.is_a?(Integer) ? e.status & 0xff : 1
      where = file || game_file_of(e)
      log_info(format(SYSTEM_EXIT_MESSAGE, e.message, where ? " in #{where}" : "", status), "Engine")
      note_exit_stop(e, file)
      @reload_list.each { |path| note_not_loaded(path) }
      @reload_list.clear
      @exit_status = status
      request_quit
      nil
    end

    # The file that called exit as it loaded is said to have stopped there.
    def note_exit_stop(e, file)
      return unless @is_reloading && file

      frame = (e.backtrace || []).find { |line| line.to_s.start_with?("#{file}:") }
      at = frame ? frame.split(":")[0, 2].join(":") : file
      (@load_stops ||= {})[file] = format(AsyncRequire::STOPPED_AT_EXIT, at, e.message)
    end

    # Shutdown work, called by the host once the simulation thread has ended.
    def quit!
      if cli_arguments.key?(:record) && @recording.is_recording?
        @recording.stop_recording("replay_#{Time.now.to_i}.txt")
      end
      @console.save_history
      @http_requests.dup.each { |request| request.reject }
      nil
    end

    # ------------------------------------------------------------------
    # Files and data
    # ------------------------------------------------------------------

    def read_file(file_name)
      @ffi_file.read(file_name)
    rescue Exception => e
      raise e.class, "* ERROR:\n~$tarvik.read_file~ for #{file_name} failed.\n#{e.message}\n"
    end

    # The file's length in bytes; nil when it is missing.
    def file_size(file_name)
      @ffi_file.size(file_name)
    end

    # true when the file was written, false when it was not (the reason is
    # logged): callers that report success must know. The same for the three
    # writers below.
    def write_file(file_name, text)
      begin
        written = @ffi_file.write(file_name, text) ? true : false
      rescue Exception => e
        raise e.class, "* ERROR:\n~$tarvik.write_file~ for #{file_name} failed.\n#{e.message}\n"
      end
      hotload_on_write_file(file_name)
      written
    end

    # What a file of the game holds after write_file(file_name, text) failed,
    # in words for the line that reports it: a write whose folder could not
    # be flushed has put the new text in place all the same; every other
    # failure leaves the file as it was.
    def failed_write_outcome(file_name, text)
      if @ffi_file.read(file_name) == text
        "its new text is in place but may not survive a power cut"
      else
        "it was left as it was"
      end
    rescue Exception
      "what it holds now is unknown"
    end

    def append_file(file_name, text)
      begin
        written = @ffi_file.append(file_name, text) ? true : false
      rescue Exception => e
        raise e.class, "* ERROR:\n~$tarvik.append_file~ for #{file_name} failed.\n#{e.message}\n"
      end
      hotload_on_write_file(file_name)
      written
    end

    def write_file_root(file_name, text)
      written = @ffi_file.write_root(file_name, text) ? true : false
      hotload_on_write_file(file_name)
      written
    end

    def append_file_root(file_name, text)
      written = @ffi_file.append_root(file_name, text) ? true : false
      hotload_on_write_file(file_name)
      written
    end

    def load_image(file_name)
      @ffi_file.load_image(file_name)
    end

    def get_pixels(file_name)
      pixels, w, h = load_image(file_name)
      { pixels: pixels, w: w, h: h }
    end

    def parse_xml(text, strip_content = true)
      @ffi_misc.parse_xml(text, strip_content)
    end

    def parse_xml_file(path, strip_content = true)
      @ffi_misc.parse_xml_file(path, strip_content)
    end

    def parse_json(text)
      @ffi_misc.parse_json(text)
    end

    def parse_json_file(path)
      @ffi_misc.parse_json_file(path)
    end

    def set_window_title(title)
      @ffi_misc.set_window_title(title)
    end

    def get_base_dir
      (@ffi_file.get_base_dir || "").strip
    end

    def get_game_dir
      (@ffi_file.get_game_dir || "").strip.gsub("//", "/")
    end

    def get_game_dir_url(extra = "")
      "file://" + File.expand_path(File.join(get_game_dir, extra.to_s)).gsub(" ", "%20")
    end

    def open_game_dir(extra = "")
      openurl(get_game_dir_url(extra))
    end

    # A game-relative path for tools: below "mygame", the directory named on the command line, or nothing in production.
    def game_directory(file_name)
      dir = @production ? "" : (cli_arguments[:halvane] || "mygame")
      path = "#{dir}/#{file_name}"
      path.start_with?("/") ? path[1..-1] : path
    end

    def get_game_id
      line = read_file("metadata/game_metadata.txt").split("\n").find { |l| l.start_with?("gameid=") } || "gameid=hello-SDL"
      line.split("=", 2)[1].to_s.strip
    end

    # ------------------------------------------------------------------
    # Notifications and the console
    # ------------------------------------------------------------------

    NOTIFICATION_FADE_TICKS = 15

    def notify!(message, duration = 300)
      return nil if @production

      show_notification(message.nil? ? "" : message.to_s, duration)
    end

    def notify_extended!(opts = {})
      message = (opts[:message] || "").to_s
      duration = opts[:duration] || 300
      env = opts[:env] || :dev
      return nil if @production && env != :prod
      return nil if !opts[:overwrite] && message == @notification_message

      @notification_message = nil
      show_notification(message, duration)
    end

    def notify_subdued!
      notify!("", 60)
    end

    def show_notification(message, duration)
      return nil if message == @notification_message

      @notification_message = message
      @global_notification_at = Kernel.global_tick_count
      @notification_duration = duration
      @console.add_text("* NOTIFY: #{message}") unless message.strip.empty?
      nil
    end

    def tick_notification
      @notification_message = nil if @console.visible?
      shown_for = @notification_message ? Kernel.global_tick_count - @global_notification_at : nil
      unless shown_for && shown_for < @notification_duration
        @notification_message = nil
        return
      end

      alpha = 255 * @global_notification_at.global_ease(NOTIFICATION_FADE_TICKS, :identity)
      fade_out_at = @global_notification_at + @notification_duration - NOTIFICATION_FADE_TICKS
      alpha = 255 * fade_out_at.global_ease(NOTIFICATION_FADE_TICKS, :flip) if @notification_duration - shown_for < NOTIFICATION_FADE_TICKS

      grid = args.grid
      reserved = args.outputs.reserved
      unless @notification_message.empty?
        reserved << { x: grid.left, y: grid.bottom, w: @logical_width, h: 40, r: 0, g: 0, b: 0, a: alpha,
                      primitive_marker: :solid }
        reserved << { x: grid.left + 60, y: grid.bottom + 30, text: @notification_message, size_enum: 0,
                      alignment_enum: 0, r: 255, g: 255, b: 255, a: alpha, primitive_marker: :label }
      end
      reserved << { x: grid.left + 10, y: grid.bottom, w: 40, h: 40, path: "console-logo.png", angle: 0, a: alpha,
                    primitive_marker: :sprite }
    end

    def console_button_primitive
      return nil if @production || @console.visible?

      grid = args.grid
      @console_button ||= { x: grid.right - 55, y: grid.top - 50, w: 50, h: 50, path: "console-logo.png", a: 80 }
      mouse = args.inputs.mouse
      click = mouse.click
      if click && click.x >= @console_button[:x] && click.x <= @console_button[:x] + @console_button[:w] &&
         click.y >= @console_button[:y] && click.y <= @console_button[:y] + @console_button[:h]
        @console.show
        mouse.click = nil
      end
      @console_button
    end

    def disable_console
      @console.disable
    end

    def enable_console
      @console.enable
    end

    def show_console(reason = nil)
      @console.show(reason)
    end

    def print_console_activation_help
      return if @no_tick

      log_once(:hello_world, "* INFO: Hello World!\n" \
                             "This is the Halvane Console.\n" \
                             "Type \"docs\" and press the ENTER key for documentation.\n" \
                             "This notification will not be displayed when you release your game (it only displays during development).\n")
    end

    # ------------------------------------------------------------------
    # Recording and replay
    # ------------------------------------------------------------------

    def start_recording(seed)
      @console.hide
      @recording.start_recording(seed)
    end

    def stop_recording(file_name = nil)
      @recording.stop_recording(file_name)
    end

    def start_replay(file_name = "last_replay.txt")
      @console.hide if file_size(file_name)
      @recording.start_replay(file_name)
    end

    def stop_replay
      @recording.stop_replay
    end

    def record_input_history(name, value_1, value_2, value_count, clear_cache = false)
      @recording.record_input_history(name, value_1, value_2, value_count, clear_cache)
    end

    REPLAY_CLICK_SECONDS = 0.2

    def render_replay_mouse
      return unless @recording.is_replaying?

      mouse = args.inputs.mouse
      if mouse.click
        @mouse_clicked_at = Kernel.tick_count
        @mouse_clicked_x = mouse.x
        @mouse_clicked_y = mouse.y
      end
      reserved = args.outputs.reserved
      reserved << { x: mouse.x - 5, y: mouse.y - 5, w: 10, h: 10, primitive_marker: :border }
      reserved << { x: mouse.x - 6, y: mouse.y - 6, w: 12, h: 12, r: 255, g: 255, b: 255, primitive_marker: :border }
      return unless @mouse_clicked_at

      ticks = (REPLAY_CLICK_SECONDS * 60).to_i
      e = @mouse_clicked_at.ease(ticks)
      cx = @mouse_clicked_x
      cy = @mouse_clicked_y
      reserved << { x: cx - 20 * e, y: cy - 20 * e, w: 40 * e, h: 40 * e, r: 0, g: 0, b: 0, a: 255 * e,
                    primitive_marker: :border }
      reserved << { x: cx - 21 * e, y: cy - 21 * e, w: 42 * e, h: 42 * e, r: 255, g: 255, b: 255, a: 255 * e,
                    primitive_marker: :border }
      @mouse_clicked_at = nil if Kernel.tick_count - @mouse_clicked_at > ticks
    end

    # ------------------------------------------------------------------
    # Other services
    # ------------------------------------------------------------------

    def seed
      @seed
    end

    # A recording or replay depends on the seed it started with.
    def set_rng(value)
      if @recording.is_replaying? || @recording.is_recording?
        log_info("* WARNING:\nAttempting to set the RNG was ignored because you are either in record or replay mode.\n\n")
        return nil
      end
      @seed = value
      srand(value)
      log_debug("RNG seed has been set to #{value}.", "Engine")
    end

    def log_level
      @log_level || :on
    end

    def log_levels
      [:on, :off]
    end

    def log_level=(value)
      unless log_levels.include?(value)
        @log_level = :on
        return nil
      end
      old = log_level
      log_important("* IMPORTANT: Log level has been changed to: [#{value}] from [#{old}].") if value != old
      @log_level = value
    end

    def schedule_callback(tick_count, &block)
      if @scheduled_callbacks[tick_count]
        raise "Callback has already been scheduled for tick #{tick_count}. If you meant to do this, execute $tarvik.scheduled_callbacks.clear first."
      end

      @scheduled_callbacks[tick_count] = block
    end

    # Slow motion lasts only while the game keeps asking for it.
    def slowmo!(factor)
      @slowmo_was_invoked = true
      factor = factor.to_i
      factor = 1 if factor < 1
      return if factor == @slowmo_factor

      if factor > 1
        log_info("~def tick args~ SlowMo factor has been set to a factor of #{factor}.")
      else
        log_info("~def tick args~ SlowMo factor has been set to normal speed.")
      end
      @slowmo_factor = factor
      @slowmo_factor_debounce = nil
    end

    def platform_mappings
      @platform_mappings ||= PLATFORM_MAPPINGS
    end

    def platform?(value)
      value == @platform || (platform_mappings[@platform] || []).include?(value)
    end

    def is_vr
      @vrmode.to_i > 0
    end

    def version
      TARVIK_VERSION
    end

    def tests
      @tests
    end

    def queue_key_up(key)
      @key_up_queue << key.to_sym
    end

    def system(command)
      Kernel.puts(exec(command))
    end

    # Runs the command line through the shell and returns its standard output.
    def exec(command)
      `#{command}`
    end

    def serialize
      { argv: @argv, platform: @platform, required_files: @required_files, reload_list_history: @reload_list_history }
    end

    def disable_nil_coersion!
      return if $disable_nil_coersion

      $disable_nil_coersion = true
      NilClassFalseClass.instance_methods(false).each do |name|
        [NilClass, FalseClass].each do |klass|
          begin
            klass.send(:remove_method, name)
          rescue NameError
            nil
          end
        end
      end
    end

    # Only a plain global name is evaluated: anything else could run code.
    def __global_variable_get__(name)
      name = name.to_s
      return "" unless global_variable_name?(name)

      Kernel.eval("$__g__ = $#{name}")
      value = $__g__
      $__g__ = nil
      value.to_s
    rescue Exception
      ""
    end

    def global_variable_name?(name)
      return false if name.empty?

      first = name[0]
      return false unless first == "_" || (first >= "a" && first <= "z") || (first >= "A" && first <= "Z")

      name.each_char.all? do |c|
        c == "_" || (c >= "a" && c <= "z") || (c >= "A" && c <= "Z") || (c >= "0" && c <= "9")
      end
    end

    def raise_conversion_for_rendering_failed(primitive, exception, name = nil)
      raise exception.class, "* ERROR:\n" \
                             "Failed to convert #{primitive} for rendering (#{name}).\n" \
                             "\n" \
                             "A primitive must respond to :primitive_marker, and then subsequently\n" \
                             "respond to ALL the methods required for that specific marker:\n" \
                             "\n" \
                             "#{Help.primitive_contract(name)}\n" \
                             "#{exception.message}\n"
    end

    # ------------------------------------------------------------------
    # Command line
    # ------------------------------------------------------------------

    # The joined command line as option pairs: "halvane mygame --speed 3 --record"
    # gives {halvane: "mygame", speed: "3", record: nil}.
    def cli_arguments
      @cli_arguments ||= Runtime.cli_pairs(@argv, false)
    end

    def self.cli_pairs(line, dashes_to_underscores)
      pairs = {}
      line.to_s.delete("\0").split(" --").each_with_index do |piece, index|
        tokens = piece.split(" ")
        next if tokens.empty?

        key = tokens[0]
        value = tokens[1..-1].join(" ").strip
        value = nil if value.empty?
        if index == 0 && key.include?("halvane")
          key = "halvane"
          value = value.nil? ? "mygame" : (value == "./" ? "" : value)
        end
        key = key.gsub("-", "_") if dashes_to_underscores
        pairs[key.to_sym] = value
      end
      pairs
    end

    def self.parse_cli_argument(line, name, default = nil)
      value = cli_pairs(line, true)[name.to_s.gsub("-", "_").to_sym]
      value.nil? ? default : value
    end

    def self.parse_cli_argument_i(line, name, default = 0)
      parse_cli_argument(line, name, default).to_i
    end

    def self.argv_window_scale(line)
      parse_cli_argument(line, :window_scale, "1.0").to_f
    end

    def self.argv_window_position_x(line)
      parse_cli_argument(line, :window_position_x, "-1").to_i
    end

    def self.argv_window_position_y(line)
      parse_cli_argument(line, :window_position_y, "-1").to_i
    end

    # Applies the command-line options once, on the first step.
    def process_argsv
      return if @argsv_processed

      @argsv_processed = true
      options = cli_arguments
      @simulation_speed = (options[:speed] || "1").to_i.abs
      @simulation_speed = 1 if @simulation_speed == 0

      if options.key?(:record)
        seed = options[:seed] || 100
        log_info("--record switch found. Recording will be started with a seed value of #{seed} (--seed).")
        start_recording(seed.to_i)
      elsif options.key?(:replay)
        file = game_relative_option_path(options[:replay] || "last_replay.txt")
        log_info("--replay switch found. Replay will be started using file [#{file}] (--replay FILENAME) with replay speed [#{@simulation_speed}] (--speed SPEED).")
        if option_file_readable?(file)
          start_replay(file)
        else
          log(option_file_missing_message(file))
        end
      elsif options.key?(:eval)
        path = options[:eval]
        log_info("--eval switch found. Executing code inside of #{path} before first tick executes.", "Engine")
        @eval_path = readable_option_file(path)
        if options.key?(:"no-tick")
          log_info("--no-tick switch found. Exiting.", "Engine")
          @no_tick = true
          # Nothing would ever load, so nothing would ever end the run.
          request_quit_with_failure if @eval_path.nil?
        end
      elsif options.key?(:test)
        path = options[:test]
        log_info("--test switch found. Executing code inside of =#{path}=.")
        @test_path = readable_option_file(path)
        @no_tick = true
        request_quit_with_failure if @test_path.nil?
      end
    end

    # The path when it can be read, else nil after logging why.
    def readable_option_file(path)
      path = game_relative_option_path(path)
      size = option_file_size(path)
      raise option_file_missing_message(path) unless size
      raise format(OPTION_FILE_TOO_LARGE_MESSAGE, path, size, OPTION_FILE_MAX_BYTES) if size > OPTION_FILE_MAX_BYTES

      path
    rescue Exception => e
      log(e.message)
      nil
    end

    # Drives --eval and --test: queue the file, then act once it has loaded.
    def tick_cli_eval
      if @eval_path
        if @reload_list_history[@eval_path].nil?
          mark_ruby_file_for_reload(@eval_path)
        elsif reload_completed?(@eval_path)
          tick_no_tick_script if @no_tick
        end
      end

      if @test_path
        if @reload_list_history[@test_path].nil?
          mark_ruby_file_for_reload(@test_path)
        elsif reload_completed?(@test_path)
          path = @test_path
          @test_path = nil
          run_tests_and_quit(path)
        end
      end
    end

    # A script run with --no-tick, once it has loaded: no game ticks, but
    # the tick count moves on so that what the script scheduled runs at its
    # tick, and the run ends after the last of it. It says whether it had
    # its effect: a failure (the game or the file did not load or raised,
    # or a callback raised) ends it at once with status 1.
    def tick_no_tick_script
      report_held_main_rb_error
      failed = run_failed_to_load?
      if failed || quit_after_startup_eval?
        @eval_path = nil
        failed ? request_quit_with_failure : request_quit
      else
        advance_tick_count
      end
    end

    # A headless test run always ends, with status 1 unless the file loaded
    # and every test that ran passed (or made no assertion).
    def run_tests_and_quit(path)
      succeeded = false
      report_held_main_rb_error
      tests = $tests
      # Said in the summary; forgotten after, for a later run from the console.
      tests.not_loaded = not_loaded_reason(path) if tests.respond_to?(:not_loaded=)
      succeeded = tests.start && !run_failed_to_load?
    ensure
      tests.not_loaded = nil if tests.respond_to?(:not_loaded=)
      succeeded ? request_quit : request_quit_with_failure
    end

    # A run of a script or of the tests is for the game: it fails when the
    # game, or the file it was given, did not load, or when the folder
    # holds no game at all (a CI pointed at the wrong folder must not pass).
    def run_failed_to_load?
      @error_reported_in_run || paused? || @missing_main_rb_reported ? true : false
    end

    # What the summary of a test run says of a load that failed, or nil.
    def not_loaded_reason(test_path)
      return format(NOT_LOADED_NO_MAIN_RB, game_folder_name) if @missing_main_rb_reported
      return nil unless run_failed_to_load?

      file = paused_by_error_in
      return format(NOT_LOADED_TEST_FILE, file) if file && !file.empty? && file == test_path
      return format(NOT_LOADED_GAME_FILE, file) if file && !file.empty?

      NOT_LOADED_ERROR
    end

    # A run that never ticks the game would never reach the tick at which
    # the game's syntax error is raised: it is reported now instead.
    def report_held_main_rb_error
      return unless @main_rb_load_exception

      file = @main_rb_load_exception[:file]
      pause_for_load_failure!(file, take_main_rb_load_error_message)
    end

    def quit_after_startup_eval?
      return false unless @no_tick
      return true if @scheduled_callbacks.empty?

      Kernel.tick_count > @scheduled_callbacks.keys.max + 1
    end
  end
end

# `global_variables` leaves out the engine's own scratch globals.
unless $object_global_variables_method_defined
  $object_global_variables_method_defined = true

  class Object
    def global_variables
      super - [:$__g__, :$http_server_secret, :$object_global_variables_method_defined]
    end
  end
end
