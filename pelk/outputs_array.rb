module TARVIK
  # One layer of a render pass. `<<` classifies what a game pushes once,
  # when it is pushed (the native `add_dwim`: lists flatten, plain Arrays
  # are marked with the layer's kind), so drawing never parses it again;
  # `push`, `concat` and the other Array methods store values as they are.
  # `resolved?` and `add_dwim` are defined natively at start-up.
  #
  # Arrays carry no instance variables in this VM, so the layer's
  # reference name, mark method and id table are singleton readers.
  class OutputsArray < Array
    include FlatArrayDeprecated

    def initialize(reference_name, mark_method, outputs_with_ids)
      super()
      define_singleton_method(:reference_name) { reference_name }
      define_singleton_method(:mark_method) { mark_method }
      define_singleton_method(:outputs_with_ids) { outputs_with_ids }
    end

    # A Symbol reads the primitive registered under that id.
    def [](*args)
      return outputs_with_ids[args[0]] if args[0].is_a?(Symbol)

      super
    end

    def <<(other)
      $perf_counter_outputs_push_count = ($perf_counter_outputs_push_count || 0) + 1
      add_dwim(other)
    end

    # Called by `add_dwim` for an Array that is one primitive.
    def mark_and_id!(o)
      $perf_counter_primitive_is_array = ($perf_counter_primitive_is_array || 0) + 1 if o.is_a?(Array)
      # Only primitives that answer an id are registered under it.
      id = o.respond_to?(:id) ? o.id : nil
      outputs_with_ids[id] = o if id
      return nil if resolved?(o)

      o.send(mark_method)
    end

    # One primitive rather than a list of them: it holds a plain value
    # ([x, y, w, h, r, g, b]), a colour second ([x, [r, g, b]]) or a point
    # first ([[x, y], ...]).
    def array_primitive?(os)
      return true if os.any? { |value| value.is_a?(ValueType) }
      return false if os.empty?

      second = os[1]
      return true if second.is_a?(Array) && second.length == 3 && second.all? { |value| value.is_a?(Numeric) }

      first = os[0]
      first.is_a?(Array) && first.length == 2 && first.all? { |value| value.is_a?(Numeric) }
    end

    def serialize
      map { |primitive| primitive.respond_to?(:serialize) ? primitive.serialize : primitive }
    end
  end

  # The mixed layers (primitives, debug, reserved): every element must say
  # what it is through `primitive_marker`.
  class GenericOutputsArray < OutputsArray
    UNKNOWN_PRIMITIVE_TEXT = "* ERROR:\n" \
                             "%s\n" \
                             "\n" \
                             "I don't know how to use the above %s with SDL's FFI. Please\n" \
                             "add a method on the object called ~primitive_marker~ that\n" \
                             "returns :solid, :sprite, :label, :line, or :border. If the object\n" \
                             "is a Hash, please add { primitive_marker: :PRIMITIVE_SYMBOL } to the Hash.\n" \
                             "\n"

    def resolved?(o)
      if o && !o.is_a?(Array) && !o.primitive_marker
        raise format(UNKNOWN_PRIMITIVE_TEXT, o, o.class)
      end

      super
    end
  end
end
