module TARVIK
  class Runtime
    # Completion for the console prompt and the did-you-mean lines of the
    # method-missing report. Only the did-you-mean search is here yet.
    module Autocomplete
      DID_YOU_MEAN_TITLE = "Here's a list of methods that kind of look like :%s.\n"
      # Shorter prefixes match nearly everything and suggest nothing useful.
      DID_YOU_MEAN_MIN_PREFIX = 4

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

      # Suggestions for the whole name first, then for each of its words.
      def grep_did_you_mean(instance, method, prefix = "")
        name = method.to_s
        whole = grep_did_you_mean_recommendations(instance, name)
        words = name.split("_").map { |word| grep_did_you_mean_recommendations(instance, word) }.sort
        candidates = (whole + words.flatten).uniq
        return "" if candidates.empty?

        (format(DID_YOU_MEAN_TITLE, name) + candidates.map { |candidate| "#{prefix}:#{candidate}" }.join(", ") + "\n").strip
      end
    end
  end
end
