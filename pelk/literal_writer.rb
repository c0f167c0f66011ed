module TARVIK
  # Writes a value as Ruby literal text, the form game state is shown and
  # saved in ({:entity_id=>1, :x=>100}). Hashes, Arrays and entities are
  # written here rather than by the VM's inspect for three reasons: a state
  # that refers back to itself (an entity holding its parent) must end
  # instead of recursing without end, a save must write every entity's
  # reference table as it is now rather than the one left from an earlier
  # save or load, and symbols such as :a= or :< must be written so that
  # ":a==>1" cannot be read two ways.
  #
  # The containers being written are tracked across nested calls: inspecting
  # a plain Hash goes through the VM, which inspects each value, which may be
  # an entity written here again.
  class LiteralWriter
    MAX_DEPTH = 100

    TOO_DEEP = "* ERROR:\nThe state is nested more than %<depth>s levels deep at %<path>s and cannot be saved.\n"

    @open = {}

    class << self
      attr_reader :open

      # The text shown for a value: entities as they are, a container met
      # again inside itself as {...} or [...].
      def inspect_text(value)
        new(:inspect).write(value)
      end

      # The text saved for a value, and the paths at which it referred back
      # to a container that holds it (written as nil: the literal form has no
      # way to say "this same object"). Raises when nesting is too deep.
      def save_text(value)
        writer = new(:save)
        text = writer.write(value)
        [text, writer.cycles]
      end

      # A symbol as a literal that reads back unchanged wherever it stands.
      def symbol_text(symbol)
        text = symbol.inspect
        return text if plain_symbol?(text)

        ":" + symbol.to_s.inspect
      end

      # :name, :name?, :name!, :@name, :@@name, :$name; anything else is quoted.
      def plain_symbol?(text)
        body = text[1..-1].to_s
        sigil = body.start_with?("@@") ? 2 : (body.start_with?("@") || body.start_with?("$") ? 1 : 0)
        body = body[sigil..-1]
        return false if body.empty?

        first = body[0]
        return false unless first == "_" || (first >= "a" && first <= "z") || (first >= "A" && first <= "Z")

        last = body.length - 1
        last -= 1 if sigil == 0 && (body.end_with?("?") || body.end_with?("!"))
        i = 1
        while i <= last
          c = body[i]
          return false unless c == "_" || (c >= "a" && c <= "z") || (c >= "A" && c <= "Z") || (c >= "0" && c <= "9")

          i += 1
        end
        true
      end
    end

    attr_reader :cycles

    def initialize(mode)
      @mode = mode
      @cycles = []
      @path = []
    end

    def write(value)
      out = ""
      write_value(out, value)
      out
    end

    def write_value(out, value)
      case value
      when nil then out << "nil"
      when true then out << "true"
      when false then out << "false"
      # A Float as the VM writes it: 15 significant digits, Infinity, NaN.
      when Integer, Float then out << value.to_s
      when String then out << value.inspect
      when Symbol then out << LiteralWriter.symbol_text(value)
      when Hash then write_container(out, value, "{", "}") { write_pairs(out, value) }
      when Array then write_container(out, value, "[", "]") { write_elements(out, value) }
      when OpenEntity
        hash = value.instance_variable_get(:@hash)
        value.update_entity_keys_by_ref if @mode == :save
        write_container(out, value, "{", "}") { write_pairs(out, hash) }
      when StrictEntity
        value.update_entity_keys_by_ref if @mode == :save
        write_container(out, value, "{", "}") { write_pairs(out, value.__instance_variables_hash__) }
      else
        out << value.inspect
      end
    end

    def write_container(out, value, opening, closing)
      id = value.object_id
      open = LiteralWriter.open
      if open[id]
        cycle_met(out, opening, closing)
      elsif open.length >= MAX_DEPTH
        too_deep(out)
      else
        open[id] = true
        begin
          out << opening
          yield
          out << closing
        ensure
          open.delete(id)
        end
      end
    end

    def write_pairs(out, hash)
      keys = hash.keys
      i = 0
      while i < keys.length
        key = keys[i]
        out << ", " if i > 0
        write_value(out, key)
        out << "=>"
        @path.push(key)
        write_value(out, hash[key])
        @path.pop
        i += 1
      end
    end

    def write_elements(out, array)
      i = 0
      while i < array.length
        out << ", " if i > 0
        @path.push(i)
        write_value(out, array[i])
        @path.pop
        i += 1
      end
    end

    def cycle_met(out, opening, closing)
      if @mode == :save
        @cycles << path_text
        out << "nil"
      else
        out << opening << "..." << closing
      end
    end

    def too_deep(out)
      raise format(TOO_DEEP, depth: MAX_DEPTH, path: path_text) if @mode == :save

      out << "..."
    end

    def path_text
      text = "state"
      @path.each do |key|
        text << (key.is_a?(Symbol) ? ".#{key}" : "[#{key.inspect}]")
      end
      text
    end
  end
end
