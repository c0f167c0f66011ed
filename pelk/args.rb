module TARVIK
  # What the game's `tick` receives: its view of the engine. One instance
  # lives as long as the runtime; pixel arrays and render targets are per tick.
  class Args
    include ArgsDeprecated
    include Serialize

    AUTOCOMPLETE_METHODS = [:inputs, :outputs, :tarvik, :state, :geometry, :audio, :grid, :layout, :fn]

    attr_accessor :inputs, :outputs, :cvars, :audio, :passes, :state, :temp_state, :runtime, :recording,
                  :grid, :geometry, :fn, :wizards, :layout, :easing, :string

    def initialize(runtime, recording)
      @inputs = Inputs.new
      @outputs = Outputs.new(args: self)
      @cvars = {}
      @audio = {}
      @passes = []
      @state = OpenEntity.new
      @temp_state = OpenEntity.new
      @runtime = runtime
      @recording = recording
      @state.tick_count = -1
      @grid = Grid.new(runtime)
      @render_targets = {}
      @pixel_arrays = {}
      @all_tests = []
      @geometry = Geometry
      @fn = Fn
      @wizards = Wizards.new
      @layout = Layout.new(@grid.w, @grid.h)
      @easing = Easing
      @string = String
    end

    def tarvik
      @runtime
    end

    def tick_count
      @state.tick_count
    end

    def tick_count=(value)
      @state.tick_count = value
    end

    def serialize
      { state: @state.as_hash, temp_state: @temp_state.as_hash, inputs: @inputs.serialize,
        passes: @passes.map { |pass| pass.serialize }, outputs: @outputs.serialize, grid: @grid.serialize }
    end

    def inspect
      serialize.to_s
    end

    def destructure
      [@grid, @inputs, @state, @outputs, @runtime, @passes]
    end

    def pixel_array(name)
      @pixel_arrays[name.to_s] ||= PixelArray.new
    end

    attr_reader :pixel_arrays, :render_targets

    def clear_pixel_arrays
      @pixel_arrays = {}
    end

    def pixel_arrays_clear
      clear_pixel_arrays
    end

    # A render target is a pass of its own, drawn before the screen in the order the game first asked for it.
    def render_target(name)
      key = name.to_s
      return @render_targets[key] if @render_targets[key]

      target = Outputs.new(target: key, args: self, background_color_override: [255, 255, 255, 0])
      @render_targets[key] = target
      @passes << target
      target
    end

    def clear_render_targets
      @render_targets = {}
    end

    def render_targets_clear
      clear_render_targets
    end

    [:solids, :static_solids, :sprites, :static_sprites, :labels, :static_labels, :lines, :static_lines,
     :borders, :static_borders, :primitives, :static_primitives].each do |layer|
      define_method(layer) { @outputs.send(layer) }
    end

    [:keyboard, :mouse, :controller_one, :controller_two, :controller_three, :controller_four].each do |device|
      define_method(device) { @inputs.send(device) }
    end

    def click
      @inputs.mouse.click ? @inputs.mouse.click.point : nil
    end

    def click_at
      @inputs.mouse.click ? @inputs.mouse.click.created_at : nil
    end

    def autocomplete_methods
      AUTOCOMPLETE_METHODS
    end

    # `args.score` usually means `args.state.score`; say so when the state has that key.
    def method_missing(name, *args, &block)
      if args.length <= 1 && @state.as_hash.key?(name)
        raise "* ERROR - :#{name} method missing on ~#{self.class.name}~.\n" \
              "The method\n" \
              "  :#{name}\n" \
              "with args\n" \
              "  #{args}\n" \
              "doesn't exist on #{inspect}.\n" \
              "** POSSIBLE SOLUTION - ~args.state.#{name}~ exists.\n" \
              "Did you forget ~.state~ before ~.#{name}~?\n"
      end
      super
    end
  end
end
