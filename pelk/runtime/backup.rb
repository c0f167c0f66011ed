module TARVIK
  class Runtime
    # Copies of each Ruby source file taken before it is reloaded, below
    # "tmp/src_backup" in the base directory: one per change (the newest
    # BACKUP_COPIES_KEPT per file are kept) and the latest, with a change list
    # and two HTML pages the development web pages serve.
    module Backup
      BACKUP_DIRECTORY = "tmp/src_backup"
      ARCHIVE = "archived"
      CHANGES_TXT = "src_backup_changes.txt"
      CHANGES_HTML = "src_backup_changes.html"
      INDEX_HTML = "src_backup_index.html"
      CSS = "src_backup.css"
      BACKUP_PREFIX = "src_backup_"
      BACKUP_COPIES_KEPT = 30
      BACKUP_NAME_ESCAPES = { "/" => "_", "_" => "-u", "-" => "--" }.freeze
      HTML_ESCAPES = { "&" => "&amp;", "<" => "&lt;", ">" => "&gt;", "\"" => "&quot;", "'" => "&#39;" }.freeze

      def backup_directory
        BACKUP_DIRECTORY
      end

      def backup_create(file)
        backup_create_index
        return if @production

        file = file.to_s
        return if file.include?("src_backup") || file_extension(file) != ".rb"

        unless @backup_started
          @backup_started = true
          write_file_root("#{backup_directory}/#{CHANGES_TXT}", "")
        end
        changes = backup_load_changes
        copy = backup_file(file)
        return unless copy

        changes[file] = { time: copy[:at], latest_file: copy[:path], key: file }
        backup_remember_changes(changes)
        backup_write_changes(changes)
      end

      # The list starts empty in every run, so the run's own copy is the truth;
      # the file is read only before the first backup of the run.
      # The stylesheet and the index page, rewritten on every backup (in a production build too).
      def backup_create_index
        write_file_root("#{backup_directory}/#{CSS}", backup_css)
        write_file_root("#{backup_directory}/#{INDEX_HTML}", backup_html)
      end

      def backup_load_changes
        return @backup_changes if @backup_changes

        changes = {}
        text = read_file("#{backup_directory}/#{CHANGES_TXT}") || ""
        text.each_line do |line|
          next if line.strip.empty?

          latest_file, time, path = line.split(",").map(&:strip)
          changes[path] = { time: time, latest_file: latest_file, key: path }
        end
        changes
      end

      def backup_remember_changes(changes)
        @backup_changes = changes
      end

      # The source path as one file name that no other path shares: "/"
      # becomes "_", so a "_" of the path itself is written "-u" and a "-"
      # "--" ("app/a_b.rb" and "app/a/b.rb" would both be "app_a_b"
      # otherwise, and one copy would overwrite the other). Only the
      # path's own ".rb" ending is dropped.
      def backup_name(file)
        name = ""
        file.chomp(".rb").each_char { |c| name << (BACKUP_NAME_ESCAPES[c] || c) }
        name
      end

      # nil when the file cannot be read or is the same as its latest copy.
      def backup_file(file)
        text = read_file(file)
        return nil if text.nil?

        name = backup_name(file)
        latest = "#{backup_directory}/#{BACKUP_PREFIX}#{name}.rb"
        @backup_latest_texts ||= {}
        previous = @backup_latest_texts.key?(file) ? @backup_latest_texts[file] : read_file(latest)
        return nil if previous == text

        at = Time.now.to_i
        timestamped = "#{backup_directory}/#{ARCHIVE}/#{BACKUP_PREFIX}#{name}_#{at}.rb"
        write_file_root(timestamped, text)
        write_file_root(latest, text)
        @backup_latest_texts[file] = text
        backup_prune(name)
        { key: file, at: at, timestamped_path: timestamped, path: latest }
      end

      # The archive keeps the newest copies of each file; the name after the
      # file's own part must be only the time, so "app_main" never prunes
      # the copies of "app_main_menu".
      def backup_prune(name)
        directory = "#{backup_directory}/#{ARCHIVE}"
        names = @ffi_file.respond_to?(:list_root) ? @ffi_file.list_root(directory) : nil
        return unless names

        prefix = "#{BACKUP_PREFIX}#{name}_"
        copies = names.select do |entry|
          entry.start_with?(prefix) && entry.end_with?(".rb") && backup_digits?(entry[prefix.length..-4].to_s)
        end
        copies = copies.sort_by { |entry| entry[prefix.length..-4].to_i }
        excess = copies.length - BACKUP_COPIES_KEPT
        copies.first(excess).each { |entry| @ffi_file.delete_root("#{directory}/#{entry}") } if excess > 0
      end

      def backup_digits?(text)
        !text.empty? && text.each_char.all? { |c| c >= "0" && c <= "9" }
      end

      def backup_write_changes(changes)
        csv = changes.values.map { |entry| "#{entry[:latest_file]}, #{entry[:time]}, #{entry[:key]}" }.join("\n")
        write_file_root("#{backup_directory}/#{CHANGES_TXT}", csv)
        items = changes.values.map do |entry|
          link = entry[:latest_file].to_s.split("/").last.to_s
          "<li><a href='/#{html_escape(link)}'>#{html_escape(entry[:key])}</a></li>"
        end
        content = "<ul>\n#{items.join("\n")}\n</ul>"
        write_file_root("#{backup_directory}/#{CHANGES_HTML}", backup_changes_html.sub("{{content}}", content))
      end

      def html_escape(text)
        result = ""
        text.to_s.each_char { |c| result << (HTML_ESCAPES[c] || c) }
        result
      end

      # The archive of copies, as a file URL from the base directory.
      def backup_archive_url
        "file://" + File.join(get_base_dir, backup_directory, ARCHIVE).gsub(" ", "%20")
      end

      def open_backup_archive
        openurl(backup_archive_url)
      end

      def backup_changes_html
        "<html>\n  <head>\n    <title>Halvane Source Code Backup</title>\n" \
        "    <link rel=\"stylesheet\" href=\"#{CSS}\">\n" \
        "  </head>\n  <body>\n" \
        "    <script>\n" \
        "      function submitForm() {\n" \
        "        fetch('/pelk/eval/', {\n" \
        "          method: 'POST',\n" \
        "          headers: { 'Content-Type': 'application/json' },\n" \
        "          body: JSON.stringify({ code: '$tarvik.open_backup_archive' })\n" \
        "        });\n" \
        "      }\n" \
        "    </script>\n" \
        "    <h1>Backup Archive</h1>\n" \
        "    <form onsubmit=\"submitForm(); return false;\">\n" \
        "      Location: #{html_escape(backup_archive_url)}<br/>\n" \
        "      <button type=\"button\" onclick=\"submitForm()\">Open Archive on Computer</button>\n" \
        "    </form>\n" \
        "    <h1>Recently Changed</h1>\n" \
        "    {{content}}\n" \
        "  </body>\n" \
        "</html>\n"
      end

      def backup_html
        "<html>\n  <head>\n    <title>Halvane Source Code Backup</title>\n" \
        "    <link rel=\"stylesheet\" href=\"#{CSS}\">\n" \
        "  </head>\n  <body>\n" \
        "    <h1>Halvane Source Code Backup</h1>\n" \
        "    <p>This directory houses the changes made to your code while ./halvane(.exe) was running.</p>\n" \
        "    <ul>\n" \
        "      <li><a href=\"/#{CHANGES_TXT}\">/#{CHANGES_TXT}</a></li>\n" \
        "      <li><a href=\"/#{CHANGES_HTML}\">/#{CHANGES_HTML}</a></li>\n" \
        "    </ul>\n" \
        "  </body>\n" \
        "</html>\n"
      end

      def backup_css
        "body { max-width: 920px; margin: 0 auto; padding: 0 25px; font: 300 16px/1.5 'Helvetica', 'Arial', sans-serif; " \
        "color: #111111; background: #FFFFFF; }\n" \
        "a { color: #0077CC; text-decoration: none; }\n" \
        "a:visited { color: #4A6B82; }\n" \
        "h1, h2, h3 { border-bottom: 1px solid silver; }\n" \
        "h1 { font-size: 26px; }\n" \
        "h2 { font-size: 22px; }\n" \
        "h3 { font-size: 18px; }\n" \
        "hr { border: 0; height: 1px; background-image: linear-gradient(to right, rgba(0,0,0,0), rgba(0,0,0,0.75), rgba(0,0,0,0)); }\n" \
        "img { max-width: 100%; }\n" \
        "blockquote { margin-left: 0; padding-left: 15px; border-left: 3px solid silver; color: #555555; }\n" \
        "pre { border: 1px solid silver; padding: 10px; white-space: pre-wrap; }\n" \
        "code { background: #EEEEEE; border-radius: 3px; padding: 0 3px; }\n"
      end
    end
  end
end
