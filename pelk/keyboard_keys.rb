module TARVIK
  # One set of key flags (`key_down`, `key_held` or `key_up`). Each flag is an
  # instance variable named after the key: nil until first set, then the tick
  # count at which it was set, or false once cleared. `char` and `raw_key` of
  # the last key-down live here too, so they move and clear like the flags.
  class KeyboardKeys
    include Serialize

    NAMES = [:exclamation_point, :zero, :one, :two, :three, :four, :five, :six, :seven, :eight, :nine,
             :backspace, :delete, :escape, :enter, :tab,
             :open_round_brace, :close_round_brace, :open_curly_brace, :close_curly_brace,
             :open_square_brace, :close_square_brace, :colon, :semicolon, :equal_sign, :hyphen, :space,
             :dollar_sign, :double_quotation_mark, :single_quotation_mark, :backtick, :tilde, :period, :comma,
             :pipe, :underscore,
             :a, :b, :c, :d, :e, :f, :g, :h, :i, :j, :k, :l, :m, :n, :o, :p, :q, :r, :s, :t, :u, :v, :w, :x, :y, :z,
             :shift, :control, :alt, :meta, :shift_left, :shift_right, :control_left, :control_right,
             :alt_left, :alt_right, :meta_left, :meta_right, :home, :end, :left, :right, :up, :down,
             :pageup, :pagedown, :char, :plus, :at, :forward_slash, :back_slash, :asterisk, :less_than,
             :greater_than, :carat, :ampersand, :superscript_two, :circumflex, :question_mark, :section_sign,
             :ordinal_indicator, :raw_key].freeze

    SDLK_HOME = 1073741898
    SDLK_PAGEUP = 1073741899
    SDLK_END = 1073741901
    SDLK_RIGHT = 1073741903
    SDLK_LEFT = 1073741904
    SDLK_DOWN = 1073741905
    SDLK_UP = 1073741906
    SDLK_PAGEDOWN = 1073741902
    SDLK_LCTRL = 1073742048
    SDLK_LSHIFT = 1073742049
    SDLK_LALT = 1073742050
    SDLK_LGUI = 1073742051
    SDLK_RCTRL = 1073742052
    SDLK_RSHIFT = 1073742053
    SDLK_RALT = 1073742054
    SDLK_RGUI = 1073742055

    KMOD_SHIFT = 0x1 | 0x2
    KMOD_CTRL = 0x40 | 0x80
    KMOD_ALT = 0x100 | 0x200
    KMOD_GUI = 0x400 | 0x800

    # Keys outside 0..255 that have names: navigation and the eight modifiers.
    SUPPORTED_WIDE_CODES = [SDLK_HOME, SDLK_PAGEUP, SDLK_END, SDLK_PAGEDOWN, SDLK_RIGHT, SDLK_LEFT, SDLK_DOWN, SDLK_UP,
                            SDLK_LCTRL, SDLK_LSHIFT, SDLK_LALT, SDLK_LGUI,
                            SDLK_RCTRL, SDLK_RSHIFT, SDLK_RALT, SDLK_RGUI].freeze

    SET_FAILED_LINES = ["* ERROR:\n",
                        "Attempted to set the a key on the Halvane TARVIK's Keyboard data\n",
                        "structure, but the property isn't available for raw_key "].freeze
    SET_FAILED_ADVICE = ["You should contact Halvane and tell them to associate the raw_key ",
                         "with a friendly property name (we are open to suggestions if you have any).\n",
                         "[TARVIK::KeyboardKeys#set, TARVIK::KeyboardKeys#char_to_method]\n"].freeze
    UNKNOWN_KEY_TEXT = "There is no key on the keyboard called :"
    FULL_LIST_TEXT = "Full list of available keys =:points_up:=.\n"

    NAMES.each { |name| attr_accessor name }

    # ------------------------------------------------------------------
    # Tables: key codes and characters to names
    # ------------------------------------------------------------------

    def self.char_to_method_hash
      @char_to_method_hash ||= build_char_to_method_hash
    end

    def self.build_char_to_method_hash
      table = {}
      ("A".."Z").each { |letter| table[letter] = [letter.downcase.to_sym] }
      %w[zero one two three four five six seven eight nine].each_with_index do |word, digit|
        table[digit.to_s] = [word.to_sym]
      end
      { "!" => :exclamation_point, "\b" => :backspace, "\e" => :escape, "\r" => :enter, "\t" => :tab,
        "(" => :open_round_brace, ")" => :close_round_brace, "{" => :open_curly_brace, "}" => :close_curly_brace,
        "[" => :open_square_brace, "]" => :close_square_brace, ":" => :colon, ";" => :semicolon,
        "=" => :equal_sign, "-" => :hyphen, " " => :space, "$" => :dollar_sign, "\"" => :double_quotation_mark,
        "'" => :single_quotation_mark, "`" => :backtick, "~" => :tilde, "." => :period, "," => :comma,
        "|" => :pipe, "_" => :underscore, "#" => :hash, "+" => :plus, "@" => :at, "/" => :forward_slash,
        "\\" => :back_slash, "*" => :asterisk, "<" => :less_than, ">" => :greater_than, "^" => :circumflex,
        "&" => :ampersand, "²" => :superscript_two, "§" => :section_sign, "?" => :question_mark,
        "%" => :percent_sign, "º" => :ordinal_indicator }.each { |char, name| table[char] = [name] }
      { SDLK_HOME => [:home], SDLK_END => [:end], SDLK_RIGHT => [:right], SDLK_LEFT => [:left],
        SDLK_DOWN => [:down], SDLK_UP => [:up], SDLK_PAGEUP => [:pageup], SDLK_PAGEDOWN => [:pagedown],
        127 => [:delete],
        SDLK_LSHIFT => [:shift_left, :shift], SDLK_RSHIFT => [:shift_right, :shift],
        SDLK_LCTRL => [:control_left, :control], SDLK_RCTRL => [:control_right, :control],
        SDLK_LALT => [:alt_left, :alt], SDLK_RALT => [:alt_right, :alt],
        SDLK_LGUI => [:meta_left, :meta], SDLK_RGUI => [:meta_right, :meta] }.each { |code, names| table[code] = names }
      table
    end

    # US layout.
    def self.shift_keys
      @shift_keys ||= begin
        table = { "`" => "~", "-" => "_", "'" => "\"", "1" => "!", "2" => "@", "3" => "#", "4" => "$", "5" => "%",
                  "6" => "^", "7" => "&", "8" => "*", "9" => "(", "0" => ")", ";" => ":", "=" => "+",
                  "[" => "{", "]" => "}", "\\" => "|", "/" => "?", "." => ">", "," => "<" }
        ("a".."z").each { |letter| table[letter] = letter.upcase }
        table
      end
    end

    def self.method_to_key_hash
      @method_to_key_hash ||= begin
        table = {}
        char_to_method_hash.each do |key, names|
          entry = if key.is_a?(Integer)
                    { char_or_raw_key: key, raw_key: key, string_representation: "raw_key == #{key}" }
                  else
                    { char_or_raw_key: key, char: key, string_representation: "\"#{key.strip}\"" }
                  end
          names.each { |name| table[name] = entry }
        end
        table[:backspace] = table[:backspace].merge(string_representation: "\\b")
        table
      end
    end

    # A replay hands codes back as Floats; tables and ranges want Integers.
    def self.integer_code(raw_key)
      raw_key.is_a?(Float) ? raw_key.to_i : raw_key
    end

    def self.utf_8_char(raw_key)
      case raw_key
      when 178 then "²"
      when 167 then "§"
      when 186 then "º"
      else raw_key.chr
      end
    end

    def self.char_with_shift(raw_key, modifier)
      raw_key = integer_code(raw_key)
      return nil unless raw_key.is_a?(Integer) && raw_key >= 0 && raw_key <= 255

      modifier = integer_code(modifier).to_i
      if modifier >= 1 && modifier <= 3
        char = raw_key.chr
        shift_keys[char] || char
      else
        utf_8_char(raw_key)
      end
    end

    def self.char_to_method(char, int = nil)
      table = char_to_method_hash
      names = (char && table[char]) || (int && table[integer_code(int)])
      return names.dup if names
      return [char.to_sym] if char

      [int]
    end

    def self.sdl_to_key(raw_key, modifier)
      raw_key = integer_code(raw_key)
      return nil unless raw_key.is_a?(Integer)
      return nil unless (raw_key >= 0 && raw_key <= 255) || SUPPORTED_WIDE_CODES.include?(raw_key)

      modifier = integer_code(modifier).to_i
      names = char_to_method(char_with_shift(raw_key, modifier), raw_key)
      names << :alt if modifier & KMOD_ALT != 0
      names << :meta if modifier & KMOD_GUI != 0
      names << :control if modifier & KMOD_CTRL != 0
      names << :shift if modifier & KMOD_SHIFT != 0
      names
    end

    # ------------------------------------------------------------------
    # Flags
    # ------------------------------------------------------------------

    def set(collection, value = true)
      collection = [collection] unless collection.is_a?(Array)
      return nil if collection.empty?

      @scrubbed_ivars = nil
      value = Kernel.tick_count if value
      collection.each do |name|
        text = name.to_s
        next if text.strip.empty?

        begin
          raise NameError, "'@#{text}' is not allowed as an instance variable name" unless KeyboardKeys.flag_name?(text)

          instance_variable_set("@#{text}", value)
        rescue Exception => e
          raise e.class, [*SET_FAILED_LINES, @raw_key, " ", text, ".\n", "\n",
                          SET_FAILED_ADVICE[0], @raw_key, "\n", *SET_FAILED_ADVICE[1..-1], "\n"].join
        end
      end
      @scrubbed_ivars = nil
      nil
    end

    # The VM takes any byte above 127 in an instance-variable name; a flag
    # must be a plain name so a game can read it as a method.
    def self.flag_name?(text)
      text.bytes.each_with_index.all? do |byte, index|
        letter = (byte >= 97 && byte <= 122) || (byte >= 65 && byte <= 90) || byte == 95
        letter || (index > 0 && byte >= 48 && byte <= 57)
      end
    end

    def get(collection)
      collection = [collection] unless collection.is_a?(Array)
      return [] if collection.empty?

      collection.map do |name|
        bare = KeyboardKeys.without_bang(name)
        value = instance_variable_get("@#{bare}")
        clear_key(bare) if name.to_s.end_with?("!")
        [bare, value]
      end
    end

    def self.without_bang(name)
      text = name.to_s
      text.end_with?("!") ? text[0..-2].to_sym : text.to_sym
    end

    def all
      @scrubbed_ivars ||= instance_variables.map { |ivar| ivar.to_s[1..-1] } - ["all", "scrubbed_ivars"]
    end

    def truthy_keys
      all.select { |name| instance_variable_get("@#{name}") }.map(&:to_sym)
    end

    def all?(keys)
      return false unless keys.all? { |key| instance_variable_get("@#{KeyboardKeys.without_bang(key)}") }

      clear_banged(keys)
      true
    end

    def any?(keys)
      return false unless keys.any? { |key| instance_variable_get("@#{KeyboardKeys.without_bang(key)}") }

      clear_banged(keys)
      true
    end

    def clear_banged(keys)
      keys.each { |key| clear_key(key) if key.to_s.end_with?("!") }
    end

    def clear_key(key)
      @scrubbed_ivars = nil
      instance_variable_set("@#{KeyboardKeys.without_bang(key)}", false)
    end

    def clear
      set(truthy_keys, false)
      @scrubbed_ivars = nil
    end

    def left_right
      return -1 if @left
      return 1 if @right

      0
    end

    def up_down
      return 1 if @up
      return -1 if @down

      0
    end

    def serialize
      result = super
      result.delete(:scrubbed_ivars)
      result[:truthy_keys] = truthy_keys
      result
    end

    # Reading a name with "!" clears it: a key press can be consumed once.
    def method_missing(m, *args)
      name = KeyboardKeys.without_bang(m)
      table = KeyboardKeys.method_to_key_hash
      if table.key?(name)
        begin
          ivar = "@#{name}"
          define_singleton_method(m) do
            value = instance_variable_get(ivar)
            @scrubbed_ivars = nil
            instance_variable_set(ivar, false)
            value
          end
          return send(m)
        rescue Exception => e
          log_important("#{e.class}: #{e.message}")
        end
      end
      raise unknown_key_message(name, table)
    end

    def unknown_key_message(name, table)
      listing = table.map { |key, entry| "** :#{key} #{entry[:string_representation]}" }.join("\n")
      prefix = name.to_s[0, 2]
      guesses = table.select { |key, _| key.to_s[0, 2] == prefix }
                     .map { |key, entry| ":#{key} (#{entry[:string_representation]})" }.join(", ")
      ["* ERROR:\n", listing, "\n", "\n", UNKNOWN_KEY_TEXT, name.to_s, ". Did you mean ", guesses, "?", ".\n",
       FULL_LIST_TEXT].join
    end
  end
end
