module TARVIK
  # One render pass: the screen (`args.outputs`) or a render target
  # (`args.outputs[:name]`), with its layers. The runtime clears the
  # non-static layers before every tick and appends the main outputs as the
  # last pass after it; the host then walks the passes natively, layer by
  # layer, into the step's scene.
  class Outputs
    include OutputsDeprecated

    BACKGROUND_COLOR_TEXT = "* ERROR: Failed to set background_color for Output.\n" \
                            "The ~value~ sent to\n" \
                            "\n" \
                            "  %s=\n" \
                            "\n" \
                            "looks invalid\n" \
                            "\n" \
                            "  %s (%s)\n" \
                            "\n" \
                            "~Outputs#background_color must be an ~Array~ with three or four values representing " \
                            "the background color's rgba. For example:\n" \
                            "\n" \
                            "#+begin_src\n" \
                            "  %s = [255, 0, 0] # red background\n" \
                            "#+end_src\n" \
                            "\n" \
                            "%s\n" \
                            "\n"

    # name, class, reference name, mark method, whether its ids go to the static table.
    LAYERS = [
      [:solids, OutputsArray, :solids, :mark_as_solid!, false],
      [:sprites, OutputsArray, :sprites, :mark_as_sprite!, false],
      [:labels, OutputsArray, :labels, :mark_as_label!, false],
      [:lines, OutputsArray, :lines, :mark_as_line!, false],
      [:borders, OutputsArray, :borders, :mark_as_border!, false],
      [:primitives, GenericOutputsArray, :primitives, :mark_assert!, false],
      [:static_solids, OutputsArray, :static_solids, :mark_as_solid!, true],
      [:static_sprites, OutputsArray, :static_sprites, :mark_as_sprite!, true],
      [:static_labels, OutputsArray, :static_labels, :mark_as_label!, true],
      [:static_lines, OutputsArray, :static_lines, :mark_as_line!, true],
      [:static_borders, OutputsArray, :static_borders, :mark_as_border!, true],
      [:static_primitives, GenericOutputsArray, :static_primitives, :mark_assert!, true],
      [:reserved, GenericOutputsArray, :reserved, :mark_assert!, false],
      [:debug, GenericOutputsArray, :debug, :mark_assert!, false],
      [:static_reserved, GenericOutputsArray, :reserved, :mark_assert!, true],
      [:static_debug, GenericOutputsArray, :debug, :mark_assert!, true]
    ]

    NON_STATIC_LAYERS = [:labels, :sprites, :lines, :solids, :borders, :primitives, :debug]
    STATIC_LAYERS = [:static_labels, :static_sprites, :static_lines, :static_solids, :static_borders,
                     :static_primitives, :static_reserved, :static_debug]

    attr_accessor :target, :width, :height, :transient, :sounds, :clear_before_render, :outputs_with_ids
    attr_reader :solids, :sprites, :labels, :lines, :borders, :primitives,
                :static_solids, :static_sprites, :static_labels, :static_lines, :static_borders, :static_primitives,
                :reserved, :debug, :static_reserved, :static_debug, :screenshots

    def initialize(opts = {})
      @target = opts[:target] ? opts[:target].to_s : nil
      @width = opts[:width] || $tarvik.logical_width
      @height = opts[:height] || $tarvik.logical_height
      @transient = false
      @args = opts[:args]
      @outputs_with_ids ||= {}
      @static_outputs_with_ids ||= {}
      LAYERS.each do |name, klass, reference_name, mark_method, static|
        ids = static ? @static_outputs_with_ids : @outputs_with_ids
        instance_variable_set("@#{name}", klass.new(reference_name, mark_method, ids))
      end
      @background_color = opts[:background_color_override] || default_background_color
      @clear_before_render = true
      @sounds = []
      @screenshots = OutputsArray.new(:sprites, :mark_as_sprite!, @outputs_with_ids)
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
      return value if value == @background_color

      begin
        (0..3).each do |i|
          channel = value[i]
          next if channel.nil? || channel.respond_to?(:to_i)

          raise TypeError, "Element #{i} of the value, #{channel.inspect} (#{channel.class}), is not a number."
        end
      rescue Exception => e
        setter = @target ? "args.outputs[:#{@target}].background_color" : "args.outputs.background_color"
        raise e.class, format(BACKGROUND_COLOR_TEXT, setter, value, value.class, setter, e.message)
      end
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

    # Everything but the non-static `reserved` layer, which the engine fills.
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
      @sounds = @sounds.map { |sound| Sound.parse(sound) } if @sounds.is_a?(Array)
      nil
    end

    def serialize
      { solids: @solids.serialize, sprites: @sprites.serialize, lines: @lines.serialize, labels: @labels.serialize,
        sounds: @sounds.map { |sound| sound.respond_to?(:serialize) ? sound.serialize : sound },
        borders: @borders.serialize, primitives: @primitives.serialize,
        static_solids: @static_solids.serialize, static_borders: @static_borders.serialize,
        static_sprites: @static_sprites.serialize, static_lines: @static_lines.serialize,
        static_labels: @static_labels.serialize, static_primitives: @static_primitives.serialize }
    end

    def inspect
      serialize.to_s
    end
  end
end
