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

    # A form post: libcurl labels it multipart with its boundary (a urlencoded
    # label would misdescribe the body).
    def remote_log(message)
      log_info(message)
      tarvik.http_post(server_url("/pelk/log/"), { message: LOG_FRAME + message + "\n" + LOG_FRAME })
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
      nil
    end

    def booted?
      !state.booted_at.nil?
    end

    def tick_http_boot
      return if booted?

      state.http_boot_debounce = (state.http_boot_debounce - 1).clamp(0, BOOT_RETRY_TICKS)
      return if state.http_boot_debounce > 0

      state.http_boot ||= tarvik.http_get(server_url("/pelk/boot/"))
      request = state.http_boot
      return if request.nil? || !request[:complete]

      if request[:http_response_code] == 200
        tick = request[:response_data].strip.to_i
        state.greatest_tick = tick
        state.last_greatest_tick = tick
        state.booted_at = tick
        remote_log("* REMOTE CLIENT INFO: HTTP GET for local_state. boot.txt succeeded.")
        remote_log("* REMOTE CLIENT INFO: Looking for changes after: #{tick}.")
      elsif request[:http_response_code] == -1
        remote_log("* REMOTE CLIENT INFO: HTTP GET for boot.txt failed. Retrying.")
        state.http_boot = nil
        state.http_boot_debounce = BOOT_RETRY_TICKS
      end
    end

    def tick_changes
      return unless booted? && should_tick?

      state.http_changes ||= tarvik.http_get(server_url("/pelk/changes/"))
      request = state.http_changes
      return if request.nil? || !request[:complete]

      if request[:http_response_code] == 200
        state.last_greatest_tick = state.greatest_tick
        request[:response_data].each_line { |line| queue_change(line) }
      end
      state.http_changes = nil
    end

    def queue_change(line)
      return if line.strip.empty?

      file_name, time, key = line.split(",").map { |part| part.to_s.strip }
      return if key.nil? || key.empty?

      file_name = file_name.gsub(BACKUP_PREFIX, "")
      time = time.to_i
      return unless time > state.greatest_tick

      state.greatest_tick = time
      known = state.changes[key]
      return unless time > (known ? known[:updated_at] : 0)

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
      state.http_file_changes = tarvik.http_get(url)
    end

    # A download that fails is tried again, three times, and then skipped,
    # so one bad file does not hold back the ones queued behind it.
    def tick_process_file_retrieval
      entry = state.processing_file_changes
      return unless entry

      request = state.http_file_changes
      if request && !request[:complete]
        return
      elsif request && request[:http_response_code] == 200
        text = request[:response_data]
        remote_log("* REMOTE CLIENT INFO: Loading #{entry[:key]}: #{entry[:latest_file]}")
        remote_log(text)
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

    def tick_write_file
      state.write_file_queue.each { |item| tarvik.write_file(item[:path], item[:text]) }
      state.write_file_queue.clear
    end
  end
end
