module TARVIK
  # The development web pages and endpoints: each HTTP request the game left
  # unanswered goes to the first route whose criteria all match it, or gets
  # 404. Every value placed in a page is HTML-escaped; actions that change
  # something act only for JSON requests (a plain form on another site
  # cannot send one, and the server refuses foreign origins besides). A
  # production build never registers the routes that run or change code.
  class Api
    PREFIX = "/pelk/"
    FILE_EXTENSIONS = [".html", ".css", ".gif", ".txt", ".ico", ".rb"]
    KNOWN_METHODS = { "GET" => :get, "HEAD" => :get, "POST" => :post, "PUT" => :put, "DELETE" => :delete,
                      "OPTIONS" => :options, "PATCH" => :patch }
    JSON_TYPE = "application/json"
    TEXT_TYPE = "text/plain"
    HTML_TYPE = "text/html"
    BACKUP_DIR = "tmp/src_backup/"
    CHANGES_FILE = "tmp/src_backup/src_backup_changes.txt"
    REPLAY_FILE = "replay.txt"
    RECORDING_SEED = 100
    NOT_FOUND = "not found: "
    # A posted log message reaches the log cut to POSTED_LOG_LENGTH
    # characters, and posts add at most POSTED_LOG_BUDGET bytes a minute:
    # with the server open to the network anyone may post.
    POSTED_LOG_LENGTH = 8 * 1024
    POSTED_LOG_BUDGET = 256 * 1024
    POSTED_LOG_WINDOW = 3600
    POSTED_LOG_CUT = "\n... (%<bytes>s bytes in all; the rest was not logged)"
    POSTED_LOG_REFUSED = "too many log messages; try again in a minute\n"
    POSTED_LOG_DROPPED = "* WARNING: %<count>s log messages posted to the development server in the last minute were not logged."
    NOT_WRITTEN = "%<file>s was not written; %<outcome>s (the reason is in the log).\n"
    NOT_AVAILABLE = "%s is not available in this build.\n"
    CONSOLE_TEMPLATE = "# write your code here\n$tarvik.args.state"
    AUTOCOMPLETE_TEMPLATE = "def tick args\n  args.state.\nend"
    SECRET_HEADERS = ["authorization", "proxy-authorization", "cookie", "set-cookie"]
    REDACTED = "[redacted]"

    STATIC_FILES = {
      "/pelk/boot/" => { source: "tmp/src_backup/boot.txt", content_type: "text/plain" },
      "/docs.html" => { source: "docs/docs.html", content_type: "text/html" },
      "/docs.css" => { source: "docs/docs.css", content_type: "text/css", cached: true },
      "/docs_search.gif" => { source: "docs/docs_search.gif", content_type: "image/gif", cached: true },
      "/src_backup_index.html" => { source: "tmp/src_backup/src_backup_index.html", content_type: "text/html" },
      "/src_backup_index.txt" => { source: "tmp/src_backup/src_backup_index.txt", content_type: "text/plain" },
      "/src_backup_changes.html" => { source: "tmp/src_backup/src_backup_changes.html", content_type: "text/html" },
      "/src_backup_changes.txt" => { source: "tmp/src_backup/src_backup_changes.txt", content_type: "text/plain" },
      "/src_backup.css" => { source: "tmp/src_backup/src_backup.css", content_type: "text/css", cached: true },
      "/favicon.ico" => { source: "docs/favicon.ico", content_type: "image/x-icon", cached: true }
    }.freeze

    # [method, uri, extra criteria, handler, development only]
    ROUTE_TABLE = [
      [:get, "/", {}, :get_index, false],
      [:get, "/pelk/", {}, :get_index, false],
      [:get, "/pelk/log/", {}, :get_api_log, false],
      [:post, "/pelk/log/", {}, :post_api_log, false],
      [:get, "/pelk/eval/", {}, :get_api_eval, true],
      [:post, "/pelk/eval/", {}, :post_api_eval, true],
      [:get, "/pelk/control_panel/", {}, :get_api_control_panel, false],
      [:post, "/pelk/reset/", {}, :post_api_reset, false],
      [:post, "/pelk/record/", {}, :post_api_record, false],
      [:post, "/pelk/record_stop/", {}, :post_api_record_stop, false],
      [:post, "/pelk/replay/", {}, :post_api_replay, false],
      [:post, "/pelk/show_console/", {}, :post_api_show_console, false],
      [:get, "/pelk/code/", {}, :get_api_code, true],
      [:get, "/pelk/autocomplete/", {}, :get_api_autocomplete, true],
      [:post, "/pelk/autocomplete/", {}, :post_api_autocomplete, true],
      [:get, "/pelk/code/edit/", { has_query_string: true }, :get_api_code_edit, true],
      [:post, "/pelk/code/update/", { has_query_string: true }, :post_api_code_update, true],
      [:get, nil, { end_with_rb: true }, :get_src_backup, false],
      [:get, "/pelk/changes/", {}, :get_api_changes, false]
    ]

    def initialize
      @static_file_cache = {}
    end

    def production?
      !!($tarvik && $tarvik.production)
    end

    # The routes of this build, made on first use.
    def routes
      @routes ||= begin
        table = ROUTE_TABLE.reject { |entry| entry[4] && production? }.map do |method, uri, extra, handler, _|
          criteria = { method: method }
          criteria[:uri] = uri if uri
          { match_criteria: criteria.merge(extra), handler: handler }
        end
        STATIC_FILES.each do |uri, entry|
          handler = entry[:cached] ? :get_cached_static_file : :get_static_file
          table << { match_criteria: { method: :get, uri: uri }, handler: handler }
        end
        table
      end
    end

    def tick(args)
      args.inputs.http_requests.each do |req|
        # The game answered this one itself.
        next if req.respond_to?(:answered?) && req.answered?

        begin
          route_request(args, req)
        rescue StandardError => e
          # One request that cannot be answered must not stop the others (or pause the game).
          log_error("* ERROR: The development pages could not answer #{redact_uri(req.uri)}: #{e.message}")
        end
      end
      nil
    end

    def route_request(args, req)
      candidate = match_candidate(req)
      route = routes.find { |r| r[:match_criteria].all? { |key, value| candidate[key] == value } }
      return answer_not_found(req) unless route

      begin
        send(route[:handler], args, req)
      rescue Exception => e
        trace = e.respond_to?(:__backtrace_to_org__) ? e.__backtrace_to_org__ : (e.backtrace || []).join("\n")
        req.respond(500, "#{e}\n#{trace}", { "Content-Type" => TEXT_TYPE })
      end
    end

    def match_candidate(req)
      uri, query = req.uri.to_s.split("?", 2)
      uri ||= ""
      extension = FILE_EXTENSIONS.find { |ext| uri.include?(ext) }
      trailing = uri.end_with?("/")
      {
        method: KNOWN_METHODS[req.method.to_s.upcase],
        uri: extension || trailing ? uri : uri + "/",
        query_string: query,
        has_query_string: !query.nil?,
        end_with_rb: uri.end_with?(".rb"),
        has_file_extension: extension,
        has_trailing_slash: trailing
      }
    end

    # ---- Answers -------------------------------------------------------

    def respond_html(req, html, status = 200)
      req.respond(status, html, { "Content-Type" => "#{HTML_TYPE}; charset=utf-8" })
    end

    def respond_text(req, text, status = 200)
      req.respond(status, text.to_s, { "Content-Type" => TEXT_TYPE })
    end

    def answer_not_found(req)
      puts "METHOD: #{req.method}"
      puts "URI: #{redact_uri(req.uri)}"
      puts "HEADERS:"
      (req.headers || {}).each do |name, value|
        puts "  #{name}: #{SECRET_HEADERS.include?(name.to_s.downcase) ? REDACTED : value}"
      end
      req.respond(404, html_escape(NOT_FOUND + redact_uri(req.uri.to_s)), {})
    end

    def not_available(req, what)
      respond_text(req, format(NOT_AVAILABLE, what), 501)
    end

    # The query part may carry secrets; it stays out of logs and pages.
    def redact_uri(uri)
      path, query = uri.to_s.split("?", 2)
      query ? "#{path}?#{REDACTED}" : path.to_s
    end

    # ---- Escaping and requests -----------------------------------------

    # The runtime's escaping (the source backup pages use it too).
    def html_escape(text)
      $tarvik.html_escape(text.to_s)
    end

    def json_request?(req)
      value = (req.headers || {})["Content-Type"]
      !value.nil? && value.strip == JSON_TYPE
    end

    def query_params(req)
      query = req.uri.to_s.split("?", 2)[1].to_s
      query.split("&").each_with_object({}) do |pair, params|
        key, value = pair.split("=", 2)
        params[key] = value.to_s unless key.nil? || key.empty?
      end
    end

    # Malformed JSON reads as nothing posted.
    def parse_json_body(req)
      $tarvik.parse_json(req.raw_body.to_s)
    rescue StandardError
      nil
    end

    # A game-relative file name a page may read or write: no absolute path, no "..".
    def safe_file_name?(name)
      !name.nil? && !name.empty? && !name.start_with?("/") && !name.split("/").include?("..") &&
        !name.include?("\0") && !name.include?("\\")
    end

    # ---- Pages ---------------------------------------------------------

    def links
      items = [["Home", "/"], ["Docs", "/docs.html"], ["Source Code Backup", "/src_backup_changes.html"],
               ["Control Panel", "/pelk/control_panel/"], ["Console", "/pelk/eval/"], ["Logs", "/pelk/log/"]]
      "<ul>" + items.map { |text, href| "<li><a href=\"#{href}\">#{text}</a></li>" }.join + "</ul>"
    end

    def page(title, body)
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>#{html_escape(title)}</title></head>" \
        "<body>#{body}#{links}</body></html>\n"
    end

    # A button that posts JSON and shows what came back. The target URL is an
    # attribute, never spliced into the script.
    POST_SCRIPT = <<~JS
      <script>
      async function halvanePost(url, payload, doneText, output) {
        const answer = await fetch(url, { method: "POST", headers: { "Content-Type": "application/json" },
                                          body: JSON.stringify(payload) });
        const text = await answer.text();
        output.textContent = answer.ok ? (doneText || text) : text;
        if (answer.ok && doneText) setTimeout(() => { output.textContent = ""; }, 3000);
        return text;
      }
      </script>
    JS

    def get_index(args, req)
      respond_html(req, page("Halvane Documentation", ""))
    end

    def get_api_log(args, req)
      text = $tarvik.read_file("logs/#{$tarvik.get_game_id}.log")
      return answer_not_found(req) if text.nil?

      respond_text(req, text)
    end

    def post_api_log(args, req)
      body = req.body.to_s
      text = body.length > POSTED_LOG_LENGTH ? body[0, POSTED_LOG_LENGTH] + format(POSTED_LOG_CUT, bytes: body.bytesize) : body
      return respond_text(req, POSTED_LOG_REFUSED, 429) unless posted_log_allowed?(text.bytesize)

      TARVIK::Log.respond_to?(:log) ? TARVIK::Log.log(text) : TARVIK::Log.puts(text)
      respond_text(req, "ok")
    end

    # The budget of the current minute (of engine ticks); a new minute first
    # says how many posts the last one refused.
    def posted_log_allowed?(bytes)
      now = Kernel.global_tick_count
      if @posted_log_since.nil? || now - @posted_log_since >= POSTED_LOG_WINDOW || now < @posted_log_since
        TARVIK::Log.puts(format(POSTED_LOG_DROPPED, count: @posted_log_dropped)) if @posted_log_dropped.to_i > 0
        @posted_log_since = now
        @posted_log_bytes = 0
        @posted_log_dropped = 0
      end
      if @posted_log_bytes + bytes > POSTED_LOG_BUDGET
        @posted_log_dropped += 1
        return false
      end
      @posted_log_bytes += bytes
      true
    end

    def get_api_eval(args, req)
      port = $tarvik.respond_to?(:development_server_port) ? $tarvik.development_server_port : 9001
      example = "curl -X POST -H 'Content-Type: application/json' -d '{\"code\": \"6 * 7\"}' " \
                "http://localhost:#{port}/pelk/eval/"
      body = <<~HTML
        <h1>Eval</h1>
        <textarea id="code" rows="10" cols="80">#{html_escape(CONSOLE_TEMPLATE)}</textarea><br>
        <button id="submit" onclick="halvanePost('/pelk/eval/', { code: document.getElementById('code').value }, null, document.getElementById('result'))">submit</button>
        <h2>Eval Result:</h2>
        <pre id="result"></pre>
        <p>From a shell:</p>
        <pre>#{html_escape(example)}</pre>
        #{POST_SCRIPT}
      HTML
      respond_html(req, page("Eval", body))
    end

    def post_api_eval(args, req)
      return respond_text(req, "") unless json_request?(req)

      json = parse_json_body(req)
      code = json.is_a?(Hash) ? json["code"].to_s : ""
      result = begin
        Object.new.instance_eval { Kernel.eval(code) }.to_s
      rescue Exception => e
        e.to_s
      end
      respond_text(req, result)
    end

    CONTROL_BUTTONS = [["Show Console", "/pelk/show_console/"], ["Reset Game", "/pelk/reset/"],
                       ["Record Gameplay", "/pelk/record/"], ["Stop Recording", "/pelk/record_stop/"],
                       ["Replay Recording", "/pelk/replay/"]]

    def control_panel_html
      buttons = CONTROL_BUTTONS.map do |text, url|
        "<p><button data-url=\"#{url}\" onclick=\"halvanePost(this.dataset.url, {}, 'successful', " \
          "this.nextElementSibling)\">#{text}</button><span class=\"status\"></span></p>"
      end
      page("console", "<h1>Control Panel</h1>" + buttons.join("\n") + POST_SCRIPT)
    end

    def get_api_control_panel(args, req)
      respond_html(req, control_panel_html)
    end

    # Runs the action for a JSON request, then answers the control panel.
    def control_action(req, what, available)
      return respond_html(req, control_panel_html) unless json_request?(req)
      return not_available(req, what) unless available

      yield
      respond_html(req, control_panel_html)
    end

    def post_api_reset(args, req)
      control_action(req, "Reset", $tarvik.respond_to?(:reset)) { $tarvik.reset }
    end

    def post_api_record(args, req)
      control_action(req, "Recording", $recording.respond_to?(:start)) { $recording.start(RECORDING_SEED) }
    end

    def post_api_record_stop(args, req)
      control_action(req, "Recording", $recording.respond_to?(:stop)) { $recording.stop(REPLAY_FILE) }
    end

    def post_api_replay(args, req)
      control_action(req, "Replay", $replay.respond_to?(:start)) { $replay.start(REPLAY_FILE) }
    end

    def post_api_show_console(args, req)
      console = $tarvik.console
      control_action(req, "The console", console.respond_to?(:show)) { console.show }
    end

    def source_list_html
      files = ($tarvik.reload_list_history || {}).keys
      items = files.map do |file|
        href = html_escape("/pelk/code/edit/?file=#{file}")
        "<li><a href=\"#{href}\">#{html_escape(file)}</a></li>"
      end
      "<ul>#{items.join}</ul>"
    end

    def get_api_code(args, req)
      respond_html(req, page("Halvane Documentation", "<h1>Source files</h1>" + source_list_html))
    end

    def code_edit_view(args, file)
      text = $tarvik.read_file(file)
      return nil if text.nil?

      update_url = html_escape("/pelk/code/update/?file=#{file}")
      body = <<~HTML
        <p><code>#{html_escape(file)}</code>:</p>
        <textarea id="code" rows="30" cols="80">#{html_escape(text)}</textarea><br>
        <button id="update" data-url="#{update_url}" onclick="halvanePost(this.dataset.url, { code: document.getElementById('code').value }, 'update successful', document.getElementById('status'))">Update</button>
        <span id="status"></span>
        #{source_list_html}
        #{POST_SCRIPT}
      HTML
      page("Halvane Documentation", body)
    end

    def get_api_code_edit(args, req)
      file = query_params(req)["file"]
      html = safe_file_name?(file) ? code_edit_view(args, file) : nil
      return answer_not_found(req) if html.nil?

      respond_html(req, html)
    end

    def post_api_code_update(args, req)
      file = query_params(req)["file"]
      return answer_not_found(req) unless safe_file_name?(file)

      if json_request?(req)
        json = parse_json_body(req)
        code = json.is_a?(Hash) && json.key?("code") ? json["code"].to_s : nil
        if code && !$tarvik.write_file(file, code)
          return respond_text(req, format(NOT_WRITTEN, file: file, outcome: $tarvik.failed_write_outcome(file, code)), 500)
        end
      end
      html = code_edit_view(args, file)
      return answer_not_found(req) if html.nil?

      respond_html(req, html)
    end

    def get_api_autocomplete(args, req)
      body = <<~HTML
        <input id="index" value="27">
        <textarea id="text" rows="30" cols="80">#{html_escape(AUTOCOMPLETE_TEMPLATE)}</textarea><br>
        <button onclick="halvanePost('/pelk/autocomplete/', { index: document.getElementById('index').value, text: document.getElementById('text').value }, null, document.getElementById('result'))">Get Suggestions</button>
        <pre id="result"></pre>
        #{POST_SCRIPT}
      HTML
      respond_html(req, page("Halvane Documentation", body))
    end

    def post_api_autocomplete(args, req)
      return not_available(req, "Completion") unless $tarvik.respond_to?(:suggest_autocompletion)

      json = parse_json_body(req)
      json = {} unless json.is_a?(Hash)
      words = $tarvik.suggest_autocompletion(index: json["index"].to_i, text: json["text"].to_s)
      respond_text(req, Array(words).join("\n"))
    end

    def get_src_backup(args, req)
      name = req.uri.to_s.split("?", 2)[0].gsub(PREFIX, "")
      name = name[1..-1] while name.start_with?("/")
      return answer_not_found(req) unless safe_file_name?(name)

      # The change list names each copy by its whole path below the game
      # ("tmp/src_backup/..."), and the hot-load client asks for "/pelk/" + that path.
      text = $tarvik.read_file(name.start_with?(BACKUP_DIR) ? name : BACKUP_DIR + name)
      return answer_not_found(req) if text.nil?

      respond_text(req, text)
    end

    def get_api_changes(args, req)
      text = $tarvik.read_file(CHANGES_FILE)
      return answer_not_found(req) if text.nil?

      respond_text(req, text)
    end

    def static_entry(req)
      STATIC_FILES[req.uri.to_s.split("?", 2)[0]] || STATIC_FILES[match_candidate(req)[:uri]]
    end

    def get_static_file(args, req)
      entry = static_entry(req)
      text = $tarvik.read_file(entry[:source])
      return answer_not_found(req) if text.nil?

      req.respond(200, text, { "Content-Type" => entry[:content_type] })
    end

    def get_cached_static_file(args, req)
      entry = static_entry(req)
      text = @static_file_cache[entry[:source]] ||= $tarvik.read_file(entry[:source])
      return answer_not_found(req) if text.nil?

      req.respond(200, text, { "Content-Type" => entry[:content_type] })
    end

    def url_decode(args, string)
      TARVIK::Fn.gsub(string, "+", " ", "%27", "'", "%22", "\"", "%0D%0A", "\n", "%3D", "=", "%3B", ";", "%7C", "|",
                      "%28", "(", "%29", ")", "%7B", "{", "%7D", "}", "%2C", ",", "%3A", ":", "%5B", "[", "%5D", "]",
                      "%23", "#", "%21", "!", "%3C", "<", "%3E", ">", "%2B", "+", "%2F", "/", "%40", "@", "%3F", "?",
                      "%26", "&", "%24", "$", "%5C", "\\", "%60", "`", "%7E", "~", "%C2%B2", "²", "%5E", "^",
                      "%C2%BA", "º", "%C2%A7", "§", "%20", " ", "%0A", "\n", "%25", "%", "%2A", "*")
    end
  end
end
