module TARVIK
  # Follows source changes made on a development machine: polls its server
  # for the list of changed files, downloads each change and writes it
  # locally, where the ordinary hot reload picks it up. Progress messages are
  # also posted to the development machine's log. Nothing blocks: every
  # transfer is a client request polled on later ticks.
  class RemoteHotloadClient
    SERVER_ADDRESS_FILE = "app/server_ip_address.txt"
    BACKUP_PREFIX = "tmp/src_backup/"
    BOOT_RETRY_TICKS = 120
    POLL_EVERY_TICKS = 60
    POLL_AFTER_TICKS = 300
    DOWNLOAD_RETRIES = 3
    NOTES = "This entity is used by Halvane to provide you hotloading on remote machines."
    LOG_FRAME = "=======\n"

    # What the server sends is bounded: a source file, the change list and
    # the boot time each have a largest size, past which the transfer is
    # aborted; a change list is read a slice of lines per tick.
    DOWNLOAD_LIMIT = 4 * 1024 * 1024
    CHANGES_LIMIT = 4 * 1024 * 1024
    BOOT_LIMIT = 1024
    LINES_PER_TICK = 100
    # And what the client keeps of it: a change list of more lines is
    # refused, a longer line skipped; at most QUEUE_LIMIT changes wait to be
    # fetched, a change past them waits for a later poll; at most FILES_LIMIT
    # files are followed, and changes of other files are not fetched (the
    # list of followed files is what keeps a change from being fetched at
    # every poll, so it cannot shrink).
    CHANGE_LINES_LIMIT = 20_000
    LINE_LIMIT = 1024
    QUEUE_LIMIT = 1000
    FILES_LIMIT = 10_000
    # A change time is plain decimal digits that an Integer holds.
    TIME_DIGITS = 18
    # Messages for the server's log wait in a bounded outbox and go out
    # together, one post at a time; long texts are shown as an excerpt.
    OUTBOX_LIMIT = 100
    POST_LIMIT = 16 * 1024
    EXCERPT_LENGTH = 200

    TOO_LARGE = "* REMOTE CLIENT ERROR: %<what>s is larger than %<limit>s bytes; it was refused."
    BAD_BOOT = "* REMOTE CLIENT ERROR: The boot time from the server is not a time: %<excerpt>s. Retrying."
    BAD_LINE = "* REMOTE CLIENT ERROR: Skipping a change line the client cannot use (%<why>s): %<excerpt>s"
    TOO_MANY_LINES = "* REMOTE CLIENT ERROR: The change list has more than %<limit>s lines; it was refused."
    LONG_LINE = "longer than #{LINE_LIMIT} bytes"
    NOT_QUEUED = "* REMOTE CLIENT ERROR: %<count>s changes were not queued: at most %<queue>s wait to be fetched. " \
                 "A later poll asks again."
    NOT_FOLLOWED = "* REMOTE CLIENT ERROR: %<count>s changes were not queued: the client follows at most %<files>s files " \
                   "and does not fetch changes of others."
    DROPPED = "* REMOTE CLIENT INFO: %<count>s earlier messages were not sent to the server."
    NOT_WRITTEN = "* REMOTE CLIENT ERROR: %<path>s could not be written; %<outcome>s (the reason is in the log)."
    FAILED = "* REMOTE CLIENT ERROR: The hot-load client failed and goes on at the next tick: %<error>s"

    attr_accessor :args

    def initialize(local_ip_address)
      @local_ip_address = local_ip_address.to_s
    end

    def tarvik
      args.tarvik
    end

    def game_state
      args.state
    end

    def state
      @local_state ||= begin
        entity = Entity.new_entity(:hotload_client, { notes: NOTES, changes: {}, changes_queue: [],
                                                      write_file_queue: [], reloaded_files_times: [] })
        entity.local_ip_address = @local_ip_address
        entity.greatest_tick = 0
        entity.last_greatest_tick = 0
        entity.http_boot_debounce = 0
        entity.notified = false
        entity
      end
    end

    alias local_state state

    def ip_address
      state.ip_address ||= (tarvik.read_file(SERVER_ADDRESS_FILE) || "").strip
    end

    def port
      tarvik.respond_to?(:development_server_port) ? tarvik.development_server_port : Runtime::DEVELOPMENT_SERVER_PORT
    end

    # An IPv6 address in a URL goes in brackets.
    def server_url(path)
      host = ip_address
      host = "[#{host}]" if host.include?(":") && !host.start_with?("[")
      "http://#{host}:#{port}#{path}"
    end

    def server_label
      "#{ip_address}:#{port}"
    end

    def platform
      tarvik.platform
    end

    # The engine's own tick count: it goes on while the game is paused.
    def should_tick?
      count = Kernel.global_tick_count
      count % POLL_EVERY_TICKS == 0 && count > POLL_AFTER_TICKS
    end

    def server_available?
      return false if platform == "Emscripten"

      !ip_address.empty?
    end

    def server_needed?
      return false if platform == "Emscripten"

      state.local_ip_address != ip_address
    end

    # Logged here at once; queued for the server's log (see tick_send_log).
    def remote_log(message)
      message = excerpt(message, POST_LIMIT / 2)
      log_info(message)
      @outbox ||= []
      @outbox << message
      return if @outbox.length <= OUTBOX_LIMIT

      @outbox.shift
      @outbox_dropped = (@outbox_dropped || 0) + 1
    end

    # A complaint about the change list that every poll (each second) would
    # repeat is logged once, and again only when what it is about changed:
    # another fingerprint, or the trouble went away in between (forget_said).
    def remote_log_once(kind, message, fingerprint = message)
      @said ||= {}
      return if @said[kind] == fingerprint

      @said[kind] = fingerprint
      remote_log(message)
    end

    def forget_said(kind)
      @said.delete(kind) if @said
    end

    # The start of a long text and its length: enough to recognise it.
    def excerpt(text, length = EXCERPT_LENGTH)
      text = text.to_s
      return text if text.length <= length

      "#{text[0, length]}... (#{text.bytesize} bytes in all)"
    end

    def tick
      return nil unless server_available? && server_needed?

      if should_tick? && !state.notified
        remote_log("* REMOTE CLIENT INFO: Hotload server found at #{server_label}.")
        state.notified = true
      end
      tick_write_file
      tick_process_file_retrieval
      tick_process_queue
      tick_changes
      tick_http_boot
      tick_send_log
      nil
    end

    # One post at a time, holding the waiting messages up to POST_LIMIT
    # bytes, each framed as before. A form post: libcurl labels it multipart
    # with its boundary (a urlencoded label would misdescribe the body).
    def tick_send_log
      return if @log_post && !@log_post[:complete]

      @log_post = nil
      return if @outbox.nil? || (@outbox.empty? && !@outbox_dropped)

      if @outbox_dropped
        @outbox.unshift(format(DROPPED, count: @outbox_dropped))
        @outbox_dropped = nil
      end
      body = ""
      until @outbox.empty?
        framed = LOG_FRAME + @outbox[0] + "\n" + LOG_FRAME
        break if !body.empty? && body.bytesize + framed.bytesize > POST_LIMIT

        body << framed
        @outbox.shift
      end
      @log_post = tarvik.http_post(server_url("/pelk/log/"), { message: body })
    end

    # A request whose answer may hold at most limit bytes.
    def bounded_get(path, limit)
      request = tarvik.http_get(server_url(path))
      request[:max_response_bytes] = limit if request
      request
    end

    # A time from the wire: decimal digits that fit an Integer, else nil.
    def wire_time(text)
      text = text.to_s.strip
      return nil if text.empty? || text.length > TIME_DIGITS
      return nil unless text.each_char.all? { |c| c >= "0" && c <= "9" }

      text.to_i
    end

    # A path the server names: relative, inside the game, and plain enough
    # to go into a URL and a file name as it is.
    def wire_path?(path)
      return false if path.nil? || path.empty? || path.start_with?("/") || path.split("/").include?("..")

      path.each_char.all? { |c| c > " " && c != "\\" && c != "\x7F" && c != "?" && c != "#" && c != "%" }
    end

    def booted?
      !state.booted_at.nil?
    end

    def tick_http_boot
      return if booted?

      state.http_boot_debounce = (state.http_boot_debounce - 1).clamp(0, BOOT_RETRY_TICKS)
      return if state.http_boot_debounce > 0

      state.http_boot ||= bounded_get("/pelk/boot/", BOOT_LIMIT)
      request = state.http_boot
      return if request.nil? || !request[:complete]

      tick = request[:http_response_code] == 200 ? wire_time(request[:response_data]) : nil
      if tick
        state.greatest_tick = tick
        state.last_greatest_tick = tick
        state.booted_at = tick
        remote_log("* REMOTE CLIENT INFO: HTTP GET for local_state. boot.txt succeeded.")
        remote_log("* REMOTE CLIENT INFO: Looking for changes after: #{tick}.")
      elsif request[:response_too_large]
        boot_retry(format(TOO_LARGE, what: "The boot answer", limit: BOOT_LIMIT))
      elsif request[:http_response_code] == 200
        boot_retry(format(BAD_BOOT, excerpt: excerpt(request[:response_data]).inspect))
      elsif request[:http_response_code] == -1
        boot_retry("* REMOTE CLIENT INFO: HTTP GET for boot.txt failed. Retrying.")
      end
    end

    def boot_retry(message)
      remote_log(message)
      state.http_boot = nil
      state.http_boot_debounce = BOOT_RETRY_TICKS
    end

    # A change list is read LINES_PER_TICK lines a tick; no new poll starts
    # before the last list is read through.
    def tick_changes
      return unless booted?
      return tick_change_lines if @change_text
      return unless should_tick?

      state.http_changes ||= bounded_get("/pelk/changes/", CHANGES_LIMIT)
      request = state.http_changes
      return if request.nil? || !request[:complete]

      if request[:response_too_large]
        remote_log_once(:list, format(TOO_LARGE, what: "The change list", limit: CHANGES_LIMIT))
      elsif request[:http_response_code] == 200
        state.last_greatest_tick = state.greatest_tick
        start_change_lines(request[:response_data].to_s)
      end
      state.http_changes = nil
    end

    def start_change_lines(text)
      lines = text.count("\n")
      lines += 1 unless text.empty? || text.end_with?("\n")
      if lines > CHANGE_LINES_LIMIT
        return remote_log_once(:list, format(TOO_MANY_LINES, limit: CHANGE_LINES_LIMIT), [lines, text.bytesize])
      end

      forget_said(:list)
      @change_text = text
      @change_offset = 0
      @long_line = false
      @changes_not_queued = 0
      @changes_not_followed = 0
      tick_change_lines
    end

    # The list is kept whole and its lines are cut out one at a time: split
    # at once, a list of short lines would be a String per line.
    def tick_change_lines
      LINES_PER_TICK.times do
        break if @change_offset >= @change_text.bytesize

        read_change_line
      end
      finish_change_lines if @change_offset >= @change_text.bytesize
    end

    # One line, or LINE_LIMIT bytes of a longer one, which is skipped.
    def read_change_line
      window = @change_text.byteslice(@change_offset, LINE_LIMIT + 1)
      newline = window.index("\n")
      line = newline ? window[0, newline] : window
      @change_offset += line.bytesize + (newline ? 1 : 0)
      if @long_line
        @long_line = !newline
      elsif !newline && line.bytesize > LINE_LIMIT
        @long_line = true
        remote_log(format(BAD_LINE, why: LONG_LINE, excerpt: excerpt(line).inspect))
      else
        queue_change(line)
      end
    end

    # Changes past the queue go at a later poll; those of files not followed
    # never do, and are told once for as long as their number stays.
    def finish_change_lines
      remote_log(format(NOT_QUEUED, count: @changes_not_queued, queue: QUEUE_LIMIT)) if @changes_not_queued > 0
      if @changes_not_followed > 0
        remote_log_once(:not_followed, format(NOT_FOLLOWED, count: @changes_not_followed, files: FILES_LIMIT))
      else
        forget_said(:not_followed)
      end
      @change_text = nil
    end

    # Each file is compared with its own last change (the boot time for a
    # file not seen yet), so two files changed in the same second both come.
    def queue_change(line)
      return if line.strip.empty?

      file_name, time_text, key, extra = line.split(",", 4).map { |part| part.to_s.strip }
      why = if key.nil? || key.empty? || extra
              "not three fields"
            elsif !wire_path?(key) || !wire_path?(file_name)
              "not a file of the game"
            elsif wire_time(time_text).nil?
              "not a change time"
            end
      return remote_log(format(BAD_LINE, why: why, excerpt: excerpt(line.strip).inspect)) if why

      file_name = file_name.gsub(BACKUP_PREFIX, "")
      time = wire_time(time_text)
      state.greatest_tick = time if time > state.greatest_tick
      known = state.changes[key]
      return unless time > (known ? known[:updated_at] : state.booted_at)
      if !known && state.changes.length >= FILES_LIMIT
        @changes_not_followed += 1
        return
      end
      if state.changes_queue.length >= QUEUE_LIMIT
        @changes_not_queued += 1
        return
      end

      remote_log("* REMOTE CLIENT INFO: Queueing file #{file_name} for update.")
      entry = { key: key, latest_file: file_name, updated_at: time }
      state.changes[key] = entry
      state.changes_queue << entry
    end

    def tick_process_queue
      return if state.processing_file_changes || state.changes_queue.empty?

      entry = state.changes_queue.shift
      entry[:attempts] = 0
      state.processing_file_changes = entry
      start_download(entry)
    end

    def start_download(entry)
      url = server_url("/pelk/#{entry[:latest_file]}")
      remote_log("* REMOTE CLIENT INFO: Getting new version of #{entry[:latest_file]} (#{url}).")
      state.http_file_changes = bounded_get("/pelk/#{entry[:latest_file]}", DOWNLOAD_LIMIT)
    end

    # A download that fails is tried again, three times, and then skipped,
    # so one bad file does not hold back the ones queued behind it.
    def tick_process_file_retrieval
      entry = state.processing_file_changes
      return unless entry

      request = state.http_file_changes
      if request && !request[:complete]
        return
      elsif request && request[:response_too_large]
        remote_log(format(TOO_LARGE, what: entry[:latest_file], limit: DOWNLOAD_LIMIT))
        finish_download
      elsif request && request[:http_response_code] == 200
        text = request[:response_data].to_s
        remote_log("* REMOTE CLIENT INFO: Loading #{entry[:key]}: #{entry[:latest_file]}")
        remote_log(excerpt(text))
        state.write_file_queue << { path: entry[:key], text: text }
        finish_download
      elsif entry[:attempts] < DOWNLOAD_RETRIES
        entry[:attempts] += 1
        start_download(entry)
      else
        remote_log("* REMOTE CLIENT INFO: Giving up on #{entry[:latest_file]} after #{DOWNLOAD_RETRIES} retries.")
        finish_download
      end
    end

    def finish_download
      state.processing_file_changes = nil
      state.http_file_changes = nil
    end

    # A file that cannot be written (a full disk, a link out of the game) is
    # reported with what it holds now; the server's log hears of it too.
    def tick_write_file
      state.write_file_queue.each do |item|
        path = item[:path]
        next if tarvik.write_file(path, item[:text])

        remote_log(format(NOT_WRITTEN, path: path, outcome: tarvik.failed_write_outcome(path, item[:text])))
      end
      state.write_file_queue.clear
    end
  end
end
