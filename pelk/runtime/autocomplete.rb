module TARVIK
  class Runtime
    # Completion for the web editor, the runtime's own completion names, the
    # did-you-mean lines of the method-missing report and the search of the
    # game's sources that diagnostics place in the console prompt.
    module Autocomplete
      DID_YOU_MEAN_TITLE = "Here's a list of methods that kind of look like :%s.\n"
      # Shorter prefixes match nearly everything and suggest nothing useful.
      DID_YOU_MEAN_MIN_PREFIX = 4
      ENTITY_METHODS = ["entity_keys_by_ref", "entity_name", "as_hash", "clear!", "created_at_elapsed", "entity_id",
                        "entity_id=", "tick_count=", "global_created_at_elapsed", "load_entity_data!", "meta", "meta!",
                        "new?", "old?", "__original_eq_eq__", "set!", "update_entity_keys_by_ref", "with_meta"].freeze
      TEXT_WORDS_IGNORED = [:tarvik, :false, :true, :args, :suppress_mailbox, :end].freeze
      SEARCH_FILES = ["app/main.rb", "app/tests.rb", "app/test.rb"].freeze
      NO_SEARCH_PARAMETERS = "No search parameters were provided. The request to search came from %s with value %s."
      NO_RESULTS = "No recommendations available. Searching the code yielded no results."
      SEARCH_TITLE = "Here is a search of the source code:\n\n"
      SEARCH_HELP = "You can re-run this search using the following code. Type it into\n" \
                    "the file called repl.rb and save:\n\nputs $tarvik.grep_source %s\n\n" \
                    "After saving repl.rb, go to the game and press one of these [`] [~] [²] [^] [º] [§]\n" \
                    "to open the Halvane TARVIK Console."
      # Dots whose completion list is fixed, each with the object that answers it.
      DOT_LISTS = {
        "args" => ->(a) { a }, "inputs" => ->(a) { a.inputs }, "geometry" => ->(a) { a.geometry },
        "outputs" => ->(a) { a.outputs }, "layout" => ->(a) { a.layout }, "keyboard" => ->(a) { a.inputs.keyboard },
        "key_down" => ->(a) { a.inputs.keyboard.key_down }, "key_up" => ->(a) { a.inputs.keyboard.key_up },
        "state" => ->(a) { a.state }, "fn" => ->(a) { a.fn }, "$tarvik" => ->(a) { $tarvik },
        "tarvik" => ->(a) { $tarvik }, "mouse" => ->(a) { a.inputs.mouse }
      }.freeze

      # ----------------------------------------------------------------
      # Completion for the web editor
      # ----------------------------------------------------------------

      def autocomplete_parse(opts)
        text = opts[:text]
        text = read_file(opts[:file]) || "" if text.nil? && opts[:file]
        text = text.to_s
        index = opts[:index].to_i
        sum = 0
        previous_line = { sum: 0 }
        cursor_line = nil
        text.lines.each do |line|
          sum += line.length
          entry = { line: line, sum: sum }
          if sum >= index
            cursor_line = entry
            break
          end
          previous_line = entry
        end
        result = { text: text, file: opts[:file], index: index, cursor_line: cursor_line, previous_line: previous_line }
        return result unless cursor_line

        column = index - previous_line[:sum]
        word = (column == 0 ? cursor_line[:line] : cursor_line[:line][0, column]).to_s.strip
        token = word.empty? ? nil : word.split(" ").last
        dots = nil
        if token
          dots = token.split(".").map { |part| split_all(part, ["[", "]", "(", ")"]) }.flatten
        end
        result.merge(word: word, token: token, dots: dots, dot: dots ? dots.last : nil)
      end

      def split_all(text, separators)
        parts = [text]
        separators.each { |sep| parts = parts.map { |part| part.split(sep) }.flatten }
        parts
      end

      def suggest_autocompletion(opts)
        parse = autocomplete_parse(opts)
        return [] unless parse[:cursor_line]

        word = parse[:word].to_s
        return [] if word.start_with?("#")

        if word.end_with?(".") && parse[:token]
          dot = parse[:dot]
          return [] if dot.nil?

          lister = DOT_LISTS[dot]
          return autocomplete_filter_methods(lister.call(args).autocomplete_methods) if lister
          return [:x, :y, :point].map(&:to_s) if dot == "click"
          if dot[0] >= "A" && dot[0] <= "Z" && Object.const_defined?(dot)
            return Object.const_get(dot).autocomplete_methods.map(&:to_s)
          end

          return autocomplete_state_walk(parse[:dots])
        end
        autocomplete_text_words(parse[:text])
      end

      def autocomplete_state_walk(dots)
        start = dots.index("state")
        return [] unless start

        current = args.state
        dots[(start + 1)..-1].reject { |part| part == "state" || part.empty? }.each do |part|
          current = current.as_hash[part.to_sym] if current.respond_to?(:as_hash)
        end
        if current.respond_to?(:as_hash)
          autocomplete_filter_methods(current.as_hash.keys)
        else
          autocomplete_filter_methods(current.autocomplete_methods)
        end
      end

      def autocomplete_text_words(text)
        lines = text.to_s.lines.reject { |line| line.strip.start_with?("#") }.map { |line| line.split("#")[0].to_s }
        words = lines.join(" ")
        ["[", "]", "(", ")"].each { |c| words = words.gsub(c, " ") }
        words = words.delete(":").gsub(".", " ").gsub("=", " ")
        autocomplete_filter_methods(words.split, *TEXT_WORDS_IGNORED)
      end

      def autocomplete_filter_methods(keys, *ignores)
        ignored = ignores.map(&:to_s)
        keys.map(&:to_s).reject do |key|
          key.include?("\"") || key.include?(",") || key.start_with?("'") || key.start_with?("#") ||
            key == "def" || key == "end" || ENTITY_METHODS.include?(key) || ignored.include?(key) || key.to_i.to_s == key
        end.uniq
      end

      def autocomplete_methods
        __custom_object_methods__ - Deprecated.instance_methods
      end

      # ----------------------------------------------------------------
      # Did you mean
      # ----------------------------------------------------------------

      # The object's methods sharing the longest prefix (at least four
      # characters) with the name, sorted.
      def grep_did_you_mean_recommendations(instance, method)
        prefix = method.to_s
        names = instance.methods.map { |name| name.to_s }
        while prefix.length >= DID_YOU_MEAN_MIN_PREFIX
          found = names.select { |name| name.start_with?(prefix) }
          return found.sort unless found.empty?

          prefix = prefix[0..-2]
        end
        []
      end

      # The candidates a typo away from the name (at most two edits, or a
      # third of its length) or holding it whole, nearest first, at most five.
      def closest_names(name, candidates)
        name = name.to_s
        limit = [2, name.length.div(3)].max
        scored = candidates.map { |candidate| candidate.to_s }.uniq.map do |candidate|
          distance = candidate.include?(name) ? 0 : edit_distance(name, candidate)
          [distance, candidate]
        end
        scored.select { |distance, _| distance <= limit }.sort.first(5).map { |_, candidate| candidate }
      end

      # Levenshtein distance: insertions, deletions and substitutions.
      def edit_distance(a, b)
        previous = (0..b.length).to_a
        a.each_char.with_index do |char_a, i|
          current = [i + 1]
          b.each_char.with_index do |char_b, j|
            cost = char_a == char_b ? 0 : 1
            current << [current[j] + 1, previous[j + 1] + 1, previous[j] + cost].min
          end
          previous = current
        end
        previous.last
      end

      # Suggestions for the whole name first, then for each of its words.
      def grep_did_you_mean(instance, method, prefix = "")
        name = method.to_s
        whole = grep_did_you_mean_recommendations(instance, name)
        words = name.split("_").map { |word| grep_did_you_mean_recommendations(instance, word) }.sort
        candidates = (whole + words.flatten).uniq
        return "" if candidates.empty?

        (format(DID_YOU_MEAN_TITLE, name) + candidates.map { |candidate| "#{prefix}:#{candidate}" }.join(", ") + "\n").strip
      end

      # ----------------------------------------------------------------
      # Source search
      # ----------------------------------------------------------------

      def ignore_search_term?(word)
        word.length < 3 || word.delete(".") == "state"
      end

      def grep_source_file(file, *pairs)
        file = file.to_s
        return [] unless file_extension(file) == ".rb"

        text = read_file(file)
        return [] if text.nil?

        hits = []
        text.lines.each_with_index do |line, index|
          number = index + 1
          # Every run of spaces becomes one, however long ("x    = 1" matches "x =").
          squeezed = line
          squeezed = squeezed.gsub("  ", " ") while squeezed.include?("  ")
          pairs.each do |word, recommendation|
            word = word.to_s
            recommendation = recommendation.to_s
            next unless squeezed.include?(word) && !ignore_search_term?(word)

            hit = "#{file}, line #{number}: #{line.strip}"
            hit += "  recommendation: #{recommendation} (#{word}, #{number})" unless recommendation.empty?
            hits << hit
          end
        end
        hits.compact.uniq
      end

      def grep_source(*pairs)
        return format(NO_SEARCH_PARAMETERS, self.class, self) if pairs.empty?

        files = SEARCH_FILES + (@required_files || [])
        hits = files.map { |file| grep_source_file(file, *pairs) }.flatten.compact.uniq
        help = ""
        unless @grep_source_help_shown
          @grep_source_help_shown = true
          written = pairs.map { |word, rec| "[#{word.to_s.inspect}, #{rec.to_s.inspect}]" }.join(", ")
          help = format(SEARCH_HELP, written).strip
        end
        return NO_RESULTS if hits.empty?

        "#{SEARCH_TITLE}#{hits.join("\n")}\n\n#{help}"
      end
    end
  end
end
