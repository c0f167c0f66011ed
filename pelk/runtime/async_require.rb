module TARVIK
  class Runtime
    # The one queue through which Ruby files reach the VM. The host takes
    # the very Array `get_ruby_reload_list` returns and loads paths from its
    # front at the start of the next step; files required while a file
    # loads are appended to it and run in the same step. Every path keeps a
    # history of :reload_queued -> :processing -> :reload_completed events.
    module AsyncRequire
      SYNTAX_OK = "Syntax OK"
      REQUEUE_GUARD_TICKS = 60
      MAIN_FILES = ["app/main.rb", "app/main.rbc"]
      # A file whose load raised ran only up to there: the log says so.
      STOPPED_AT = "=%s= stopped at %s."
      STOPPED_AT_REQUIRE = "%s, where requiring %s failed"
      STOPPED_AT_RAISE = "%s, where it raised %s"
      STOPPED_AT_EXIT = "%s, where it called %s"

      def async_require_init
        @reload_list = []
        @reload_list_history ||= {}
        @is_reloading = false
        @exception_occured = false
        @required_files ||= []
        @load_stops = {}
        @new_methods = important_instance_methods
      end

      # Checks the file now and queues it; it runs after the requiring code has finished.
      def require(path)
        path = path.to_s
        ext = file_extension(path)
        path += "c" if ext == ".rb" && @ffi_file.path_exists(path + "c")
        # Taken before the text is read: a save landing after the read is a
        # change the watch sees, whatever the read found.
        stamp = change_stamp(path)
        raise_failed_require(path, "#{path} does not exist.", stamp) unless @ffi_file.path_exists(path)

        unless path.end_with?(".rbc")
          result = @ffi_mrb.parse(@ffi_file.read(path) || "")
          raise_failed_require(path, "** Failed to load #{path}.\n#{result}\n\n", stamp) unless result == SYNTAX_OK
        end

        # The watch starts from the text just checked, the one that loads.
        # Files whose load stopped at this one load again first; while the
        # queue refuses them, it stays awaited with its old stamp, so that
        # the next scan tries again.
        requeued = requeue_requirers_of(path)
        queued = mark_ruby_file_for_reload(path)
        if requeued
          @awaited_requires.delete(path)
          @file_mtimes[path] = { current: stamp, last: stamp } if queued
        end
        @file_mtimes[path] ||= { current: stamp, last: stamp }
        @required_files << path
        @required_files.uniq!
      end

      # A required file that is missing or does not compile joins the watch
      # as it was when read, so that saving it fixed loads it.
      def raise_failed_require(path, message, stamp)
        @awaited_requires[path] ||= []
        @file_mtimes[path] = { current: stamp, last: stamp }
        error = RuntimeError.new(message)
        @failed_require = [error, path]
        raise error
      end

      # The required file whose failure raised e, or nil. A file whose load
      # it cut short (loading_file) waits on it, after those that stopped
      # at it before, to load again with the fix.
      def note_failed_require(e, loading_file)
        failed = @failed_require
        return nil unless failed && failed[0].equal?(e)

        @failed_require = nil
        requirers = @awaited_requires[failed[1]]
        if loading_file && requirers
          requirers.delete(loading_file)
          requirers << loading_file
        end
        failed[1]
      end

      # Every file whose load stopped at a failed require of path loads
      # again, first and in the order they stopped, so that the versions
      # saved since run (their require then finds path fixed). All or none:
      # false when the queue refuses one of them (or path) for now.
      def requeue_requirers_of(path)
        requirers = @awaited_requires[path] || []
        return true if requirers.empty?
        return false unless (requirers + [path]).all? { |file| queue_accepts?(file) }

        requirers.dup.each { |file| mark_ruby_file_for_reload(file) }
        requirers.clear
        true
      end

      # A file no longer waits on a failed require once it is queued again
      # (its load may stop there anew) or holds nothing.
      def stop_waiting(path)
        @awaited_requires.each_value { |requirers| requirers.delete(path) }
      end

      # Files that failed and have not loaded since: those saved with a
      # syntax error, and required files that were missing or broken while
      # a file's load waits on them.
      def still_broken_files
        @broken_files + @awaited_requires.keys.reject { |path| @awaited_requires[path].empty? }
      end

      # A clean load does not end the pause while a file is still broken:
      # the game would run without the edits that wait on it and nothing
      # would say so. The line goes on naming that file.
      def broken_file_holds_pause?
        file = still_broken_files.first
        return false unless file

        @paused_by_error_in = file if @paused
        true
      end

      # What a clean load ends: the pause, and the console shown for the error.
      def unpause_unless_a_file_is_broken
        return if broken_file_holds_pause?

        unpause!
        @console.hide if [:exception, :exception_on_load].include?(@console.show_reason)
      end

      def queue_accepts?(path)
        entry = @reload_list_history[path]
        last_at = entry && entry[:current][:global_at]
        !last_at || last_at + REQUEUE_GUARD_TICKS <= Kernel.global_tick_count
      end

      # nil when the path had an event fewer than 60 global ticks ago; else the queue.
      def mark_ruby_file_for_reload(path)
        @reload_list_history[path] ||= { current: {}, history: [] }
        return nil unless queue_accepts?(path)

        record_reload_event(path, :reload_queued)
        log_info("** INFO: =#{path}= queued to load via ~require~. (#{Kernel.global_tick_count}, #{Kernel.tick_count})", "Engine")
        @reload_list << path
        @reload_list.uniq!
        stop_waiting(path)
        @broken_files.delete(path)
        # A file queued by other means than the watch (an --eval file) is
        # watched from before the loader reads it.
        init_mtimes(path)
        @reload_list
      rescue Exception => e
        raise e.class, "* EXCEPTION: ~Runtime#mark_ruby_file_for_reload~ failed for =#{path}=.\n#{e.message}"
      end

      def get_ruby_reload_list
        return [] if @reload_list.empty?

        @reload_list.each { |path| record_reload_event(path, :processing) }
        @load_stops = {}
        @exception_occured = false
        @is_reloading = true
        @reload_list
      end

      # Paths queued after the host took the list (by the tick that just ran)
      # are still in it: they have not been loaded and stay pending for the
      # next step instead of being reported as reloaded.
      def reload_complete
        return unless @is_reloading

        @is_reloading = false
        unpause_unless_a_file_is_broken unless @exception_occured

        @reload_list_history.each do |path, entry|
          event = entry[:current][:event]
          next unless event == :processing || event == :reload_queued
          next if @reload_list.include?(path)

          record_reload_event(path, :reload_completed)
          next if not_loaded_in_this_step?(path)

          stop = @load_stops.delete(path)
          done = stop ? format(STOPPED_AT, path, stop) : "=#{path}= reloaded."
          log_info("* INFO: #{done} (#{Kernel.global_tick_count}, #{Kernel.tick_count})", "Engine")
        end

        $layout.reset if $layout
        main_rb_loaded!
      end

      def main_rb_loaded!
        methods = important_instance_methods
        discovered = methods - (@new_methods || [])
        unless discovered.empty?
          log_info("* INFO: New methods discovered.\n" + discovered.map { |m| "** #{m.inspect}" }.join("\n") + "\n")
          @new_methods = methods
        end
        process_load_status
        check_tick_defined if @load_status == :ready
      end

      def important_instance_methods
        methods = Object.instance_methods
        methods += $game.class.instance_methods if $game
        methods
      end

      def pending_reload?
        !@reload_list.empty? || @is_reloading
      end

      def main_rb_reload_completed?
        MAIN_FILES.each do |path|
          entry = @reload_list_history[path]
          next unless entry

          completed = entry[:history].reverse.find { |event| event[:event] == :reload_completed }
          return completed if completed
        end
        nil
      end

      def reload_history
        @reload_list_history
      end

      def reload_history_pending
        @reload_list_history.select { |path, entry| entry[:current][:event] != :reload_completed }
      end

      def most_recent_reload_history(path)
        entry = @reload_list_history[path]
        entry ? entry[:history].last : nil
      end

      def reload_completed?(path)
        entry = @reload_list_history[path]
        !entry.nil? && entry[:history].any? { |event| event[:event] == :reload_completed }
      end

      def on_file_reloaded(path)
        nil
      end

      def record_reload_event(path, event)
        entry = (@reload_list_history[path] ||= { current: {}, history: [] })
        record = { path: path, global_at: Kernel.global_tick_count, event: event }
        entry[:current] = record
        entry[:history] << record
        record
      end

      # ".rb" for "app/main.rb"; "" when the last path component has no dot.
      def file_extension(path)
        name = path.split("/").last || ""
        dot = name.rindex(".")
        dot ? name[dot..-1] : ""
      end
    end
  end
end
