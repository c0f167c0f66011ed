# The converter from the documentation markup to one HTML page. Pass 1
# joins the text into true lines (a heading, a block marker, a code line, a
# list item or a whole paragraph each); pass 2 turns them into a table of
# contents and the content. Every step is written to a parse log.
#
# The page is served on the same origin as the development server's eval
# route, so every character of the text is escaped, only http(s) and
# relative link targets become links, and heading ids are made unique so
# every table-of-contents link has one target.
module DocsHtml
  HEADING_MARKERS = ["***** ", "**** ", "*** ", "** ", "* "]
  ID_CHARACTERS = ["*", "~", "[", "]", ":", " ", ".", ",", "?"]
  HTML_ESCAPES = { "&" => "&amp;", "<" => "&lt;", ">" => "&gt;", "'" => "&#39;", "\"" => "&quot;" }
  PARSE_LOG_FILE = "docs/parse_log.txt"

  def __docs_escape_html__(text)
    TextEscape.escape(text, HTML_ESCAPES)
  end

  def __docs_heading_id__(line)
    id = line.strip.downcase
    ID_CHARACTERS.each { |c| id = id.gsub(c, "-") }
    id
  end

  # "http:", "https:" or no scheme at all (and not "//host"): anything else
  # (javascript:, data:, file:, ...) is not followed. A browser drops blanks
  # around a URL and tabs and line breaks inside it, and reads "\" as "/", so
  # a target holding any of them is not what it seems ("/\host" is "//host").
  def __docs_safe_link_target__(url)
    return false if url.each_char.any? { |c| c <= " " || c == "\\" || c == "\x7f" }

    lowered = url.downcase
    return true if lowered.start_with?("http://") || lowered.start_with?("https://")
    return false if url.start_with?("//") || url.start_with?("\\")

    colon = url.index(":")
    return true unless colon

    slash = [url.index("/"), url.index("?"), url.index("#")].compact.min
    !slash.nil? && slash < colon
  end

  def __docs_link_html__(url)
    return url unless __docs_safe_link_target__(url)
    return "<img src='#{url}' alt='#{url}'>" if url.end_with?(".gif")

    "<a href='#{url}'>#{url}</a>"
  end

  def __docs_line_to_html__(line, parse_log)
    original = line
    parse_log << "- Determining if line is a header."
    marker = HEADING_MARKERS.find { |m| line.start_with?(m) }
    if marker
      parse_log << "- Line contains ~#{marker}~... gsub-ing empty string"
      line = line[marker.length..-1]
    else
      parse_log << "- Line does not appear to be a header."
    end

    tilde_count = line.count("~")
    has_link = line.include?("[[") && line.include?("]]")
    parse_log << "- Formatting line: ~#{line}~"
    parse_log << "- Line's tilde count is: #{tilde_count}"
    parse_log << "- Line contains link marker: #{has_link}"
    line = __docs_escape_html__(line.rstrip)

    if tilde_count != 0 && tilde_count.even?
      parse_log << "- CODE detected."
      opening = true
      formatted = ""
      line.each_char do |c|
        if c == "~"
          formatted << (opening ? "<code>" : "</code>")
          opening = !opening
        else
          formatted << c
        end
      end
      line = formatted
    end

    line = __docs_links_to_html__(line, parse_log) if has_link
    line
  rescue Exception => e
    parse_log << "* ERROR: Failed to parse line: ~#{original}~, #{e.message}"
    __docs_escape_html__(original.to_s.rstrip)
  end

  def __docs_links_to_html__(line, parse_log)
    line = line.gsub("[[", "[").gsub("]]", "]")
    parse_log << "- LINK detected."
    out = ""
    url = nil
    line.each_char do |c|
      if c == "[" && url.nil?
        url = ""
      elsif c == "]" && url
        out << __docs_link_html__(url)
        url = nil
      elsif url
        url << c
      else
        out << c
      end
    end
    out << "[" + url if url
    out
  end

  def __docs_append_true_line__(true_lines, line, parse_log)
    line = line.rstrip
    parse_log << "*** True Line Result\n#{line}"
    true_lines << line
  end

  def __docs_true_lines__(text, parse_log)
    parse_log << "* Processing True Lines"
    true_lines = []
    pending = ""
    in_source = false
    in_ordered_list = false
    text.strip.lines.each do |line|
      parse_log << "** Processing line: ~#{line.rstrip}~"
      if line.start_with?("#+begin_src")
        parse_log << "- Line was identified as the beginning of a code block."
        in_source = true
        __docs_append_true_line__(true_lines, pending, parse_log)
        __docs_append_true_line__(true_lines, line, parse_log)
        pending = ""
      elsif line.start_with?("#+end_src")
        parse_log << "- Line was identified as the end of a code block."
        in_source = false
        __docs_append_true_line__(true_lines, line, parse_log)
        pending = ""
      elsif line.start_with?("#+")
        parse_log << "- Line was identified as a literal block."
        __docs_append_true_line__(true_lines, pending, parse_log)
        __docs_append_true_line__(true_lines, line, parse_log)
        pending = ""
      elsif line.start_with?("- ")
        parse_log << "- Line was identified as a list."
        __docs_append_true_line__(true_lines, pending, parse_log)
        pending = line
      elsif line.start_with?("1. ")
        parse_log << "- Line was identified as a start of a list."
        in_ordered_list = true
        __docs_append_true_line__(true_lines, pending, parse_log)
        pending = line
      elsif in_ordered_list && __docs_ordered_item__?(line)
        parse_log << "- Line was identified as a continuation of a list."
        __docs_append_true_line__(true_lines, pending, parse_log)
        pending = line
      elsif in_source
        parse_log << "- Inside source: true"
        __docs_append_true_line__(true_lines, line, parse_log)
        pending = ""
      elsif line.strip.empty?
        parse_log << "- End of paragraph detected."
        in_ordered_list = false
        __docs_append_true_line__(true_lines, pending, parse_log)
        pending = ""
      elsif HEADING_MARKERS.any? { |m| line.start_with?(m) }
        parse_log << "- Header detected."
        __docs_append_true_line__(true_lines, pending, parse_log)
        __docs_append_true_line__(true_lines, line, parse_log)
        pending = ""
      else
        pending = pending + line.rstrip + " "
      end
    end
    true_lines << pending unless pending.empty?
    true_lines.shift if !true_lines.empty? && true_lines[0].strip.empty?
    true_lines
  end

  def __docs_ordered_item__?(line)
    [1, 2, 3].any? { |i| line[i] == "." }
  end

  # An ordered item's text without its number and point.
  def __docs_ordered_item_text__(line)
    n = line.index(".")
    n && n >= 1 && n <= 4 ? line[(n + 1)..-1] : line
  end

  def __docs_unique_id__(line, ids)
    base = __docs_heading_id__(line)
    ids[base] = (ids[base] || 0) + 1
    ids[base] == 1 ? base : "#{base}-#{ids[base]}"
  end

  def __docs_html_body__(true_lines, parse_log)
    parse_log << "* Processing Html Given True Lines"
    contents = "<h1>Table Of Contents</h1>\n<ul>\n"
    content = ""
    in_pre = false
    in_ul = false
    in_ol = false
    ids = {}
    close_lists = lambda do
      if in_ul
        content << "</ul>\n"
      elsif in_ol
        content << "</ol>\n"
      end
      in_ul = false
      in_ol = false
    end
    item = lambda { |text| content << "<li>" + __docs_line_to_html__(text, parse_log) + "</li>\n" }

    true_lines.each do |line|
      parse_log << "** Processing line: ~#{line.rstrip}~"
      level = HEADING_MARKERS.reverse.index { |m| line.start_with?(m) }
      if level
        level += 1
        parse_log << "- H#{level} detected."
        close_lists.call
        formatted = __docs_line_to_html__(line, parse_log)
        formatted = __docs_line_to_html__(line, parse_log) if level > 1
        if level <= 3
          id = __docs_escape_html__(__docs_unique_id__(line, ids))
          link = "<li><a class='header-#{level}' href='##{id}'>#{formatted}</a></li>"
          contents << ("<ul>" * (level - 1)) + link + ("</ul>" * (level - 1)) + (level == 1 ? "\n" : "")
          content << "<h#{level} id='#{id}'>#{formatted}</h#{level}>\n"
        else
          content << "<h#{level}>#{formatted}</h#{level}>\n"
        end
      elsif line.strip.empty? && !in_pre
        nil
      elsif line.start_with?("#+begin_src")
        parse_log << "- PRE start detected."
        close_lists.call
        in_pre = true
        content << "<pre><code class=\"language-ruby\">"
      elsif line.start_with?("#+end_src")
        parse_log << "- PRE end detected."
        close_lists.call
        in_pre = false
        content << "</code></pre>\n"
      elsif line.start_with?("#+begin_quote")
        parse_log << "- BLOCKQUOTE start detected."
        close_lists.call
        content << "<blockquote>\n"
      elsif line.start_with?("#+end_quote")
        parse_log << "- BLOCKQUOTE end detected."
        close_lists.call
        content << "</blockquote>\n"
      elsif line.start_with?("1. ") && !in_ol
        parse_log << "- OL start detected."
        parse_log << "- LI detected."
        close_lists.call
        in_ol = true
        content << "<ol>\n"
        item.call(__docs_ordered_item_text__(line))
      elsif in_ol && __docs_ordered_item__?(line)
        parse_log << "- LI detected."
        item.call(__docs_ordered_item_text__(line))
      elsif line.start_with?("- ") && !in_ul
        parse_log << "- UL start detected."
        parse_log << "- LI detected."
        close_lists.call
        in_ul = true
        content << "<ul>\n"
        item.call(line[2..-1])
      elsif line.start_with?("- ") && in_ul
        parse_log << "- LI detected."
        item.call(line[2..-1])
      else
        if in_ul
          parse_log << "- UL end detected."
          in_ul = false
          content << "</ul>\n"
        end
        if in_ol
          parse_log << "- OL end detected."
          in_ol = false
          content << "</ol>\n"
        end
        if in_pre
          code = line.rstrip
          content << __docs_escape_html__(code.length > 2 ? code[2..-1] : "") + "\n"
        else
          parse_log << "- P detected."
          content << "<p>\n" + __docs_line_to_html__(line, parse_log) + "\n</p>\n"
        end
      end
    end
    close_lists.call
    content << "</code></pre>\n" if in_pre
    [contents + "</ul>", content]
  end

  def __docs_page__(contents, content)
    "<!DOCTYPE html>\n" \
    "<html lang=\"en\">\n" \
    "  <head>\n" \
    "    <meta charset=\"utf-8\">\n" \
    "    <title>Halvane Documentation</title>\n" \
    "    <link href=\"docs.css?ver=#{Time.now.to_i}\" rel=\"stylesheet\" type=\"text/css\" media=\"all\">\n" \
    "  </head>\n" \
    "  <body>\n" \
    "    <div id='table-of-contents'>\n" +
      contents +
      "    </div>\n" \
      "    <div id='content'>\n" +
      content +
      "    </div>\n" \
      "  </body>\n" \
      "</html>\n"
  end

  def __docs_to_html__(text)
    parse_log = []
    begin
      true_lines = __docs_true_lines__(text.to_s, parse_log)
      contents, content = __docs_html_body__(true_lines, parse_log)
      { original: text, html: __docs_page__(contents, content), parse_log: parse_log }
    rescue Exception => e
      $tarvik.write_file_root(PARSE_LOG_FILE, parse_log.join("\n")) if $tarvik
      raise "* ERROR in Docs::__docs_to_html__. #{e.message}"
    end
  end
end
