# A runtime over fake native facades, and a stand-in for the host's
# simulation step. Test files load it with:
#   eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))
# The fakes replace FFI::File, FFI::Misc, FFI::MRB and FFI::Draw only while
# a runtime is created, so tests that want the real bindings still see them.

module FFI
end

# In-memory files: what the virtual file system reads (`files`, with their
# modification times and change stamps) and what was written below the base directory (`root`).
# A write below the game directory is also readable, as it is through the
# mounted game directory.
# Paths in `refused` fail to write as a full disk or a read-only folder
# does: false, and the old contents stay. Paths in `unflushed` fail as a
# folder that cannot be flushed to the disk does: false, with the new
# contents in place.
class FakeFfiFile
  attr_reader :files, :mtimes, :root, :writes, :refused, :unflushed

  def initialize(files = {})
    @files = {}
    @mtimes = {}
    @stamps = {}
    @root = {}
    @writes = []
    @refused = []
    @unflushed = []
    @clock = 1
    files.each { |path, text| put(path, text) }
  end

  # A save within the same second as the one before keeps the modification
  # time (it has whole seconds) but changes the stamp.
  def put(path, text, same_second: false)
    @clock += 1
    @files[path] = text
    @mtimes[path] = @clock unless same_second && @mtimes[path]
    @stamps[path] = @clock
  end

  def delete(path)
    @files.delete(path)
    @mtimes.delete(path)
    @stamps.delete(path)
  end

  def mtime(path)
    @mtimes.fetch(path, -1)
  end

  def change_stamp(path)
    @stamps[path]
  end

  def path_exists(path)
    raise TypeError, "expected String" unless path.is_a?(String)

    @files.key?(path)
  end

  def read(path)
    raise TypeError, "expected String" unless path.is_a?(String)

    @files[path]
  end

  def size(path)
    raise TypeError, "expected String" unless path.is_a?(String)

    @files[path] && @files[path].bytesize
  end

  def write(path, data)
    return false if @refused.include?(path)

    @writes << [:write, path, data]
    put(path, data)
    !@unflushed.include?(path)
  end

  def append(path, data)
    return false if @refused.include?(path)

    @writes << [:append, path, data]
    put(path, (@files[path] || "") + data)
    true
  end

  def write_root(path, data)
    return false if @refused.include?(path)

    @writes << [:write_root, path, data]
    @root[path] = data.dup
    true
  end

  def append_root(path, data)
    return false if @refused.include?(path)

    # In place: a log appended to line by line must not cost its whole length each time.
    @writes << [:append_root, path, data]
    (@root[path] ||= "") << data
    true
  end

  # The names directly inside dir among the files written below the base directory.
  def list_root(dir)
    prefix = dir + "/"
    names = @root.keys.select { |path| path.start_with?(prefix) }.map { |path| path[prefix.length..-1].split("/")[0] }
    names.empty? ? nil : names.uniq
  end

  def delete_root(path)
    @writes << [:delete_root, path]
    !@root.delete(path).nil?
  end

  def get_base_dir
    " /base "
  end

  def get_game_dir
    "/games//mine"
  end

  def load_image(path)
    [[1, 2], 2, 1]
  end
end

# Records every native log call as [subsystem, level, text] and keeps cvars in a Hash.
class FakeFfiMisc
  attr_reader :logs, :cvars

  def initialize
    @logs = []
    @cvars = {}
  end

  def log(subsystem, level, message)
    @logs << [subsystem, level, message]
    nil
  end

  def texts
    @logs.map { |entry| entry[2] }
  end

  def device_size
    [0.0, 0.0]
  end

  # Text at the reference size: 60 pixels a character, 110 high.
  def calcstringbox(text, size_enum, font)
    [text.to_s.length * 60.0, 110.0]
  end

  attr_accessor :clipboard

  def getclipboard
    @clipboard
  end

  def cvar_register(name, desc, type, deflt)
    @cvars[name] = [type, deflt]
    true
  end

  def cvar_get(name)
    @cvars[name] && @cvars[name][1]
  end

  def cvar_set(name, text)
    return false unless @cvars[name]

    @cvars[name][1] = text
    true
  end

  def cvar_islocked(name)
    false
  end

  def set_window_title(title)
    @title = title
    nil
  end

  # HTTP: answers as [pointer, code, body, header lines], server starts as ports,
  # client requests as [method, url, headers, data] with the state Hash each returned.
  def answers
    @answers ||= []
  end

  def server_ports
    @server_ports ||= []
  end

  def client_requests
    @client_requests ||= []
  end

  def http_respond(pointer, code, body, headers)
    raise ArgumentError, "this HTTP request was already answered" if answers.any? { |a| a[0].equal?(pointer) }

    answers << [pointer, code, body, headers]
    nil
  end

  attr_accessor :local_ip_address

  # The engine's own JSON reader.
  def parse_json(text)
    FFI::Misc.new.parse_json(text)
  end

  def get_local_ip_address
    @local_ip_address
  end

  def httpserver_init(port)
    server_ports << port
    nil
  end

  [:http_get, :http_head, :http_post, :http_post_body, :http_put].each do |name|
    define_method(name) do |callbacks, url, headers, data = nil|
      state = {}
      client_requests << { method: name, url: url, headers: headers, data: data, callbacks: callbacks, state: state }
      state
    end
  end
end

# "Syntax OK" unless the source holds the marker "SYNTAX ERROR".
class FakeFfiMrb
  def parse(text)
    text.include?("SYNTAX ERROR") ? "line 1:0: syntax error, unexpected end of input\n" : "Syntax OK"
  end
end

# Records every FFI::Draw call as [method name, *arguments], in order.
class FakeFfiDraw
  METHODS = [:draw_triangle, :draw_solid, :draw_solid_2, :draw_sprite, :draw_sprite_2, :draw_sprite_3,
             :draw_sprite_4, :draw_sprite_hash, :draw_label, :draw_label_2, :draw_label_3, :draw_line,
             :draw_line_2, :draw_border, :draw_border_2, :draw_screenshot, :set_grid, :unload_sprite, :set_cursor,
             :set_system_cursor, :toggle_cursor, :toggle_fullscreen, :upload_pixel_array, :openurl]

  attr_reader :calls

  def initialize
    @calls = []
  end

  METHODS.each do |name|
    define_method(name) do |*args|
      @calls << [name, *args]
      nil
    end
  end

  # The calls of one method, each without its name.
  def calls_of(name)
    @calls.select { |call| call[0] == name }.map { |call| call[1..-1] }
  end
end

# Stands in for a class whose `new` hands out one prepared object.
class FakeFactory
  def initialize(object)
    @object = object
  end

  def new
    @object
  end
end

module RuntimeFixture
  ENGINE_GLOBALS = [:$tarvik, :$runtime, :$recording, :$replay, :$console, :$args, :$state, :$grid, :$geometry,
                    :$tests, :$wizards, :$fn, :$api, :$layout, :$log, :$cvars, :$inputs, :$outputs, :$audio,
                    :$remote_hotload_client, :$disable_nil_coersion, :$game]

  # A fresh runtime as the host makes it, over fakes holding `files`.
  def self.create(files: {}, argv: "halvane mygame", platform: "Linux", production: false, vrmode: 0)
    ENGINE_GLOBALS.each { |name| Kernel.eval("#{name} = nil") }
    Kernel.tick_count = -1
    Kernel.global_tick_count = -1
    TARVIK::Log.reset
    TARVIK::Entity.__reset_id__!
    $loaded_files = []
    $game_events = []
    $game_tick_body = nil

    fakes = { File: FakeFfiFile.new(files), Misc: FakeFfiMisc.new, MRB: FakeFfiMrb.new, Draw: FakeFfiDraw.new }
    saved = {}
    fakes.each do |name, fake|
      saved[name] = FFI.const_get(name) if FFI.const_defined?(name)
      FFI.const_set(name, FakeFactory.new(fake))
    end
    begin
      TARVIK::Runtime.new(platform, production, vrmode, 1280, 720, argv + " " + "\0" * 8, "/opt/halvane/halvane ", -43.0)
    ensure
      fakes.each_key do |name|
        FFI.send(:remove_const, name)
        FFI.const_set(name, saved[name]) if saved[name]
      end
    end
  end
end

# What the host's simulation step does with the runtime, minus drawing and
# input: load what is queued (running each file's text at top level unless
# it holds a syntax error, and handing what a file raises (its exit apart), its syntax error,
# that a file of `not_loading` did not load, or that a file is no longer
# there, to the runtime as the native loader does), call __sdl_tick__, then
# reload_complete.
class StepDriver
  attr_reader :runtime, :ms, :not_loading

  def initialize(runtime, ms = 1000)
    @runtime = runtime
    @ms = ms
    # Path -> the reason the loader gives for not loading it (it cannot be
    # read, or its bytecode cannot run).
    @not_loading = {}
  end

  def step(advance = 17)
    @ms += advance
    list = @runtime.get_ruby_reload_list
    had_files = !list.empty?
    until list.empty?
      path = list.shift
      $loaded_files << path
      text = @runtime.ffi_file.files[path]
      if @not_loading.key?(path)
        @runtime.file_not_loaded!(path, @not_loading[path])
      elsif text.nil?
        @runtime.file_gone_on_load!(path) if @runtime.respond_to?(:file_gone_on_load!)
      elsif text.include?("SYNTAX ERROR") && !path.end_with?(".rbc")
        @runtime.syntax_error_on_load!(path, FakeFfiMrb.new.parse(text))
      else
        begin
          top_level_eval(text, path) unless path.end_with?(".rbc")
        rescue SystemExit => e
          @runtime.system_exit!(e, path)
        rescue Exception => e
          @runtime.pretty_print_exception_and_export!(e)
          @runtime.pause_for_error!(e, path)
        end
      end
    end
    @runtime.__sdl_tick__(@ms)
    @runtime.reload_complete if had_files
    self
  end

  def steps(count, advance = 17)
    count.times { step(advance) }
    self
  end

  # Steps until the game has become ready (its main file loaded).
  def boot
    steps(2)
    raise "the game did not become ready" unless @runtime.load_status == :ready

    self
  end
end

# Backtraces name the file, as they do for a file the host loads.
def top_level_eval(text, file = "(eval)")
  eval(text, nil, file)
end

# The game's tick: records the tick count and runs what the test asks for.
def tick(args)
  $game_events << [:tick, args.state.tick_count]
  $game_tick_body.call(args) if $game_tick_body
end
