# Documentation lives in the engine as singleton methods named "docs_...",
# each returning one entry in the engine's org-like markup. A class body
# that says `extend Docs` (and then its documentation module) registers the
# class in `$docs_classes` and gains the listing, search and export below.
module Docs
  include DocsHtml

  SEARCH_RESULTS_FILE = "docs/search_results.txt"
  NO_RESULTS = "* DOCS: No results found."
  RESULTS_WRITTEN = "\n* INFO: Search results have been written to docs/search_results.txt."
  RESULTS_NOT_WRITTEN = "\n* ERROR: Search results could not be written to docs/search_results.txt."
  MIN_SEARCH_WORD_LENGTH = 4

  SEARCH_EXAMPLES = "For example:\n" \
                    "\n" \
                    "#+begin_src\n" \
                    "  docs_search \"array find remove nil\"\n" \
                    "#+end_src\n" \
                    "\n" \
                    "You can do more advanced searches by providing a block:\n" \
                    "\n" \
                    "#+begin_src\n" \
                    "  docs_search do |entry|\n" \
                    "    (entry.include? \"Array\") && (!entry.include? \"Enumerable\")\n" \
                    "  end\n" \
                    "#+end_src\n"

  SEARCH_HELP = "* DOCS: How To Search The Docs\n" \
                "To search docs you can use Kernel.docs_search (or just ~docs_search~) by providing it a search term.\n" +
                SEARCH_EXAMPLES

  KERNEL_DOCS_INTRO = "Some Classes in Halvane have a method called docs. You can invoke this\n" \
                      "method interactively to see information about functions within the engine.\n" \
                      "For example, invoking ~Kernel.docs_tick_count~ will give you documentation\n" \
                      "for the Kernel.tick_count method.\n" \
                      "\n" \
                      "To export all documentation you can use ~Kernel.export_docs!~ (or just ~export_docs!~).\n" \
                      "\n" \
                      "To search docs you can use Kernel.docs_search (or just `docs_search`) by providing it a search term.\n" +
                      SEARCH_EXAMPLES

  KERNEL_DOCS_NOTES = "** NOTE: Invoke any of the methods above on Kernel to see detailed documentation.\n" \
                      "** NOTE: Calling the docs_classes method will give you all classes in Halvane that contain docs.\n"

  def self.extended(klass)
    $docs_classes ||= []
    $docs_classes << klass
    $docs_classes.uniq!
  end

  def docs_method_sort_order
    []
  end

  def docs_classes
    DocsOrganizer.sort_docs_classes!
    list = $docs_classes.map { |klass| "** #{klass.name}.docs" }.join("\n")
    "\n* DOCS:\n" \
    "Here are the classes that have documentation. You can call the .docs method\n" \
    "on any of these classes:\n" + list + "\n"
  end

  def docs_all
    DocsOrganizer.find_methods_with_docs(self).map { |m| send(m) }.join("\n") + "\n"
  end

  def docs
    list = (DocsOrganizer.find_methods_with_docs(self) + [:docs_classes]).map { |m| "** #{name}.#{m}" }.join("\n")
    return "\n* DOCS: #{name}\n" + list + "\n" unless equal?(Kernel)

    "\n* DOCS: Kernel\n" + KERNEL_DOCS_INTRO + "\n" + list + "\n" + KERNEL_DOCS_NOTES
  end

  def __docs_search_help_text__
    SEARCH_HELP
  end

  def __docs_search_words__(words)
    words.to_s.split(" ").select { |word| word.strip.length >= MIN_SEARCH_WORD_LENGTH }
  end

  # Only an entry's headings are searched: its first heading gets a link to the entry.
  def __docs_search_entry__(klass, method_name)
    lines = klass.send(method_name).to_s.lines.map do |line|
      if line.start_with?("* ")
        "#{line.strip} [[#{klass.name}.#{method_name}]]\n"
      elsif line.start_with?("*")
        line
      end
    end
    lines.compact.join.strip
  end

  def __docs_search_results__(words = nil, &block)
    words = "" if words.nil?
    return [__docs_search_help_text__] if words.to_s.strip.empty? && !block

    search_words = __docs_search_words__(words)
    test = block || lambda do |entry, meta|
      return true if search_words.empty?

      lowered = entry.downcase
      search_words.all? { |word| lowered.include?(word.downcase) } ||
        search_words.any? { |word| meta[:m].to_s.include?(word) }
    end

    DocsOrganizer.sort_docs_classes!
    classes = equal?(Kernel) ? $docs_classes : [self]
    results = []
    classes.each do |klass|
      DocsOrganizer.find_methods_with_docs(klass).each do |method_name|
        entry = __docs_search_entry__(klass, method_name)
        matched = case test.arity
                  when 1 then test.call(entry)
                  when 2 then test.call(entry, { m: method_name })
                  else false
                  end
        results << entry if matched
      end
    end
    results
  end

  def docs_search(words = nil, &block)
    text = __docs_search_results__(words, &block).join("\n")
    text = NO_RESULTS if text.strip.empty?
    written = __docs_write__(SEARCH_RESULTS_FILE, text)
    unless text.include?(NO_RESULTS)
      text += written ? RESULTS_WRITTEN : RESULTS_NOT_WRITTEN
    end
    "\n" + text
  end

  # true when the file was written; a refusal or an error is logged with the file's name.
  def __docs_write__(path, text)
    written = $tarvik.write_file_root(path, text)
    log_error("Documentation could not be written to #{path}.") unless written
    written ? true : false
  rescue Exception => e
    log_error("Documentation could not be written to #{path}. #{e.message}")
    false
  end

  def __docs_read_source__
    $tarvik.read_file("docs/source.txt").to_s
  rescue Exception
    ""
  end

  def export_docs!(opts = {})
    __export_docs__!(opts)
  end

  def __export_docs_defaults__
    { methods: [:all] }
  end

  # One class's entries to "docs/CLASS.txt"; `:all` stands for every entry.
  def __export_docs__!(opts = {})
    DocsOrganizer.sort_docs_classes!
    opts = __export_docs_defaults__.merge(opts || {})
    names = (opts[:methods] || []).flat_map do |m|
      m == :all ? DocsOrganizer.find_methods_with_docs(self) - [:docs_classes] : [m]
    end.uniq
    texts = names.map do |m|
      puts "* INFO: Getting docs for #{m}."
      send(m).to_s.lstrip + "\n"
    end
    path = "docs/#{name}.txt"
    return nil unless __docs_write__(path, texts.join("\n"))

    puts "* INFO: Documentation for #{name} has been exported to #{path}."
    $console.set_system_command(path) if $console
    nil
  end
end
