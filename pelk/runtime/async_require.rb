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

      def async_require_init
        @reload_list = []
        @reload_list_history ||= {}
        @is_reloading = false
        @exception_occured = false
        @required_files ||= []
        @new_methods = important_instance_methods
      end

      # Checks the file now and queues it; it runs after the requiring code has finished.
      def require(path)
        path = path.to_s
        ext = file_extension(path)
        if ext == ".rb" && @ffi_file.path_exists(path + "c")
          path += "c"
        elsif !@ffi_file.path_exists(path)
          raise_failed_require(path, "#{path} does not exist.")
        end

        unless path.end_with?(".rbc")
          result = @ffi_mrb.parse(@ffi_file.read(path) || "")
          raise_failed_require(path, "** Failed to load #{path}.\n#{result}\n\n") unless result == SYNTAX_OK
        end

        # The text just checked is the one that loads: the watch starts
        # from it, so an edit made from now on is a change.
        take_change_stamp(path) if mark_ruby_file_for_reload(path)
        @awaited_requires.delete(path)
        @required_files << path
        @required_files.uniq!
      end

      # A required file that is missing or does not compile joins the watch
      # as it is now, so that saving it fixed loads it.
      def raise_failed_require(path, message)
        @awaited_requires[path] = nil unless @awaited_requires.key?(path)
        take_change_stamp(path)
        error = RuntimeError.new(message)
        @failed_require = [error, path]
        raise error
      end

      # The required file whose failure raised e, or nil. A file whose load
      # it cut short (loading_file) is remembered, to load again with the fix.
      def note_failed_require(e, loading_file)
        failed = @failed_require
        return nil unless failed && failed[0].equal?(e)

        @failed_require = nil
        @awaited_requires[failed[1]] = loading_file if loading_file && @awaited_requires.key?(failed[1])
        failed[1]
      end

      # The file whose load stopped at a failed require of path loads again,
      # first, so that its version saved since runs (its require then finds
      # path fixed). false when the queue refused it for now.
      def requeue_requirer_of(path)
        requirer = @awaited_requires[path]
        return true unless requirer
        return false unless mark_ruby_file_for_reload(requirer)

        @awaited_requires[path] = nil
        true
      end

      # nil when the path had an event fewer than 60 global ticks ago; else the queue.
      def mark_ruby_file_for_reload(path)
        entry = (@reload_list_history[path] ||= { current: {}, history: [] })
        last_at = entry[:current][:global_at]
        return nil if last_at && last_at + REQUEUE_GUARD_TICKS > Kernel.global_tick_count

        record_reload_event(path, :reload_queued)
        log_info("** INFO: =#{path}= queued to load via ~require~. (#{Kernel.global_tick_count}, #{Kernel.tick_count})", "Engine")
        @reload_list << path
        @reload_list.uniq!
        @reload_list
      rescue Exception => e
        raise e.class, "* EXCEPTION: ~Runtime#mark_ruby_file_for_reload~ failed for =#{path}=.\n#{e.message}"
      end

      def get_ruby_reload_list
        return [] if @reload_list.empty?

        @reload_list.each { |path| record_reload_event(path, :processing) }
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
        unless @exception_occured
          unpause!
          @console.hide if [:exception, :exception_on_load].include?(@console.show_reason)
        end

        @reload_list_history.each do |path, entry|
          event = entry[:current][:event]
          next unless event == :processing || event == :reload_queued
          next if @reload_list.include?(path)

          record_reload_event(path, :reload_completed)
          next if not_loaded_in_this_step?(path)

          log_info("* INFO: =#{path}= reloaded. (#{Kernel.global_tick_count}, #{Kernel.tick_count})", "Engine")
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
