# Kernel's entries, and the export of every documented class to
# "docs/docs.txt", "docs/docs.html" and "docs/parse_log.txt".
module KernelDocs
  DOCS_TEXT_FILE = "docs/docs.txt"
  DOCS_HTML_FILE = "docs/docs.html"
  PARSE_LOG_FILE = "docs/parse_log.txt"

  def docs_method_sort_order
    [:docs_class, :docs_tick_count, :docs_global_tick_count]
  end

  def docs_class
    <<~'DOCS'
      * DOCS: ~Kernel~
      Kernel is where the engine keeps the two clocks of a game and its
      changes to standard output.

      ~puts~ does not write to the terminal alone: every line goes to the
      engine log, to =logs/puts.txt= and, one tick later, to the Console.
      ~puts60~ prints only every 60th tick, which keeps a value printed from
      ~tick~ readable.

      Game time is counted in ticks, not seconds. The engine calls ~tick~ 60
      times a second, so 60 ticks are one second and a duration such as
      "two seconds" is written as ~2.seconds~ (120).

      #+begin_src ruby
        def tick args
          puts60 "one more second has passed: #{Kernel.tick_count}"
        end
      #+end_src
    DOCS
  end

  def docs_tick_count
    <<~'DOCS'
      * DOCS: ~Kernel::tick_count~
      The number of the tick the game is in. It counts up by one each time
      ~tick~ runs, starts at 0 on the game's first tick and goes back to -1
      when the game is reset with ~$tarvik.reset~ (so it is 0 again on the
      tick after the reset). ~args.state.tick_count~ holds the same number.

      #+begin_src ruby
        def tick args
          args.outputs.labels << [640, 360, "tick: #{Kernel.tick_count}", 0, 1]
          $tarvik.reset if Kernel.tick_count == 600
        end
      #+end_src
    DOCS
  end

  def docs_global_tick_count
    <<~'DOCS'
      * DOCS: ~Kernel::global_tick_count~
      The number of ticks since the game first became ready. Unlike
      ~Kernel.tick_count~ it is not set back by ~$tarvik.reset~, so it
      measures time across resets of the game: the Console and
      notifications use it.

      #+begin_src ruby
        def tick args
          args.outputs.labels << [10, 710, "since start: #{Kernel.global_tick_count}"]
          args.outputs.labels << [10, 680, "since reset: #{Kernel.tick_count}"]
        end
      #+end_src
    DOCS
  end

  def docs_export_docs!
    <<~'DOCS'
      * DOCS: ~Kernel::export_docs!~
      Writes every documentation entry to =docs/docs.txt= and, converted to a
      page with a table of contents, to =docs/docs.html=, below the engine's
      folder. The conversion's log goes to =docs/parse_log.txt=. Type
      ~export_docs!~ in the Console; the development server then serves the
      page at /docs.html.
    DOCS
  end

  def export_docs!
    DocsOrganizer.sort_docs_classes!
    text = ""
    $docs_classes.each do |klass|
      log "* INFO: Retrieving docs for #{klass.name}."
      text += klass.docs_all
    end
    text += "\n" + __docs_read_source__
    converted = __docs_to_html__(text)
    written = [[DOCS_TEXT_FILE, text], [DOCS_HTML_FILE, converted[:html]],
               [PARSE_LOG_FILE, converted[:parse_log].join("\n")]].map do |path, contents|
      [path, __docs_write__(path, contents)]
    end.to_h
    log "* INFO: All docs have been exported to #{DOCS_TEXT_FILE}." if written[DOCS_TEXT_FILE]
    log "* INFO: All docs have been exported to #{DOCS_HTML_FILE}." if written[DOCS_HTML_FILE]
    nil
  end
end

module Kernel
  extend Docs
  extend KernelDocs
end
