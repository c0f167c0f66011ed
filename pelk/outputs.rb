module TARVIK
  # One layer of a render pass. `<<` counts the push (the frame-rate
  # diagnostics report it) and stores the primitive; marking and the native
  # `add_dwim` arrive with the outputs work. Arrays carry no instance
  # variables in this VM, so a layer's name, mark method and id table are
  # singleton readers.
  class OutputsArray < Array
    def self.create(reference_name, mark_method, outputs_with_ids)
      layer = new
      layer.define_singleton_method(:reference_name) { reference_name }
      layer.define_singleton_method(:mark_method) { mark_method }
      layer.define_singleton_method(:outputs_with_ids) { outputs_with_ids }
      layer
    end

    def <<(other)
      $perf_counter_outputs_push_count = ($perf_counter_outputs_push_count || 0) + 1
      push(other)
      self
    end

    def serialize
      map { |primitive| primitive.respond_to?(:serialize) ? primitive.serialize : primitive }
    end
  end

  # A layer that takes any kind of primitive.
  class GenericOutputsArray < OutputsArray
  end

  # A block of 32-bit pixels uploaded as a texture by name.
  class PixelArray
    attr_accessor :width, :height, :pixels

    def initialize
      @width = 0
      @height = 0
      @pixels = []
    end

    def w
      @width
    end

    def w=(value)
      @width = value
    end

    def h
      @height
    end

    def h=(value)
      @height = value
    end
  end

  # One render pass: the screen (`args.outputs`) or a render target
  # (`args.outputs[:name]`), with its layers. The runtime clears the
  # non-static layers before every tick and appends the main outputs as the
  # last pass after it. Drawing them is the pass walk's job, which is not
  # built yet; the deprecation guards come with it.
  class Outputs
    LAYERS = [:solids, :sprites, :labels, :lines, :borders, :primitives,
              :static_solids, :static_sprites, :static_labels, :static_lines, :static_borders, :static_primitives,
              :reserved, :debug, :static_reserved, :static_debug, :screenshots]
    NON_STATIC_LAYERS = [:labels, :sprites, :lines, :solids, :borders, :primitives, :debug]
    STATIC_LAYERS = [:static_labels, :static_sprites, :static_lines, :static_solids, :static_borders,
                     :static_primitives, :static_reserved, :static_debug]

    attr_accessor :target, :width, :height, :transient, :sounds, :clear_before_render, :outputs_with_ids
    attr_reader(*LAYERS)

    def initialize(opts = {})
      @target = opts[:target] ? opts[:target].to_s : nil
      @width = opts[:width] || $tarvik.logical_width
      @height = opts[:height] || $tarvik.logical_height
      @transient = false
      @args = opts[:args]
      @outputs_with_ids ||= {}
      @static_outputs_with_ids ||= {}
      LAYERS.each do |name|
        klass = [:primitives, :static_primitives, :reserved, :debug, :static_reserved, :static_debug].include?(name) ? GenericOutputsArray : OutputsArray
        ids = name.to_s.start_with?("static_") ? @static_outputs_with_ids : @outputs_with_ids
        instance_variable_set("@#{name}", klass.create(name, nil, ids))
      end
      @background_color = opts[:background_color_override] || default_background_color
      @clear_before_render = true
      @sounds = []
    end

    def w
      @width
    end

    def w=(value)
      @width = value
    end

    def h
      @height
    end

    def h=(value)
      @height = value
    end

    def default_background_color
      [230, 230, 230, 255]
    end

    # Black until the game is running, so nothing flashes while it loads.
    def background_color
      return [0, 0, 0] if $tarvik.load_status != :ready || Kernel.global_tick_count < 0

      defaults = default_background_color
      (0..3).map { |i| (@background_color[i].nil? ? defaults[i] : @background_color[i]).to_i }
    end

    def background_color=(value)
      @background_color = value
    end

    def [](name)
      @args.render_target(name)
    end

    def can_screenshot?
      Kernel.tick_count > 0
    end

    def clear_non_static
      @background_color = default_background_color
      @clear_before_render = true
      @screenshots.clear if can_screenshot?
      @outputs_with_ids.clear
      NON_STATIC_LAYERS.each { |name| instance_variable_get("@#{name}").clear }
    end

    def clear_non_static_reserved
      @reserved.clear
    end

    def clear
      clear_non_static
      STATIC_LAYERS.each { |name| instance_variable_get("@#{name}").clear }
      @static_outputs_with_ids.clear
    end

    # Fills what the game left unset once its tick is over.
    def tick
      @width ||= $tarvik.logical_width
      @height ||= $tarvik.logical_height
      @sounds ||= []
    end

    def serialize
      { solids: @solids.serialize, sprites: @sprites.serialize, lines: @lines.serialize, labels: @labels.serialize,
        sounds: @sounds, borders: @borders.serialize, primitives: @primitives.serialize,
        static_solids: @static_solids.serialize, static_borders: @static_borders.serialize,
        static_sprites: @static_sprites.serialize, static_lines: @static_lines.serialize,
        static_labels: @static_labels.serialize, static_primitives: @static_primitives.serialize }
    end

    def inspect
      serialize.to_s
    end
  end
end
