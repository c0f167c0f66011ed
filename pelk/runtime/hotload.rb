module TARVIK
  class Runtime
    # Hot reload: every 60 calls the watched files' change stamps are
    # compared with the last seen ones, and a changed file is syntax-checked,
    # backed up and queued. "app/mailbox.rb" lets tools inject code: its text
    # is moved to a numbered copy which is then loaded.
    module Hotload
      CORE_FILES = ["repl.rb", "app/main.rb", "app/repl.rb", "app/tests.rb", "app/test.rb", "app/stdin.rb"]
      ENGINE_SOURCE_FILES = [
        "pelk/docs.rb", "pelk/help.rb", "pelk/kernel_docs.rb", "pelk/kernel.rb", "pelk/easing.rb",
        "pelk/top_level.rb", "pelk/log.rb", "pelk/geometry.rb", "pelk/attr_tarvik.rb", "pelk/attr_sprite.rb",
        "pelk/object.rb", "pelk/object_matrix.rb", "pelk/class.rb", "pelk/string.rb", "pelk/entity.rb",
        "pelk/strict_entity.rb", "pelk/open_entity.rb", "pelk/serialize.rb", "pelk/primitive.rb",
        "pelk/nil_class_false_class.rb", "pelk/symbol.rb", "pelk/numeric_deprecated.rb", "pelk/numeric.rb",
        "pelk/hash_deprecated.rb", "pelk/hash.rb", "pelk/outputs_deprecated.rb", "pelk/array_docs.rb",
        "pelk/array.rb", "pelk/outputs.rb", "pelk/inputs.rb", "pelk/mouse_docs.rb", "pelk/recording.rb",
        "pelk/grid.rb", "pelk/layout.rb", "pelk/args_deprecated.rb", "pelk/fn.rb", "pelk/args.rb",
        "pelk/args_docs.rb", "pelk/console_prompt.rb", "pelk/console_menu.rb", "pelk/console_evaluator.rb",
        "pelk/console.rb", "pelk/assert.rb", "pelk/tests.rb", "pelk/controller_config.rb",
        "pelk/runtime/draw.rb", "pelk/runtime/deprecated.rb", "pelk/runtime/framerate.rb",
        "pelk/runtime/c_bridge.rb", "pelk/runtime/hotload.rb", "pelk/runtime/backup.rb",
        "pelk/runtime/async_require.rb", "pelk/runtime/autocomplete.rb", "pelk/api.rb", "pelk/runtime.rb",
        "pelk/runtime_docs.rb", "pelk/trace.rb", "pelk/readme_docs.rb", "pelk/hotload_client.rb",
        "pelk/wizards.rb", "pelk/ios_wizard.rb", "pelk/itch_wizard.rb", "pelk/runtime/benchmark.rb"
      ]
      MAILBOX = "app/mailbox.rb"
      SCAN_EVERY_CALLS = 60
      MAILBOX_EVERY_CALLS_SUPPRESSED = 60
      MAILBOX_EVERY_CALLS = 3
      # A file that failed and is then deleted has nothing to load: the log
      # says so, and names what still waits on it.
      GONE = "* INFO: =%s= is gone: nothing loaded. (%d, %d)"
      GONE_AWAITED = "* INFO: =%s= is gone: nothing loaded. Waiting on it, their load stopped at its require: %s. " \
                     "They load again once it is back. (%d, %d)"

      def hotload_init
        @hotload_if_needed = 0
        @mailbox_if_needed = 0
        @file_mtimes = {}
        # Required files that were missing or did not compile, watched until
        # they load -> the files whose load stopped at them, in that order.
        @awaited_requires ||= {}
        # Watched files saved with a syntax error, until they load.
        @broken_files ||= []
        @suppress_mailbox = true
        (files_to_reload + [MAILBOX]).each { |path| init_mtimes(path) }
      end

      def core_files_to_reload
        CORE_FILES
      end

      # A development install also watches the engine's own sources. The
      # --eval file is watched too, and so is a required file that was
      # missing or did not compile: when it raised, saving it fixed is how
      # the developer goes on.
      def files_to_reload
        files = core_files_to_reload + @required_files
        files += @awaited_requires.keys.reject { |path| files.include?(path) }
        files += [@eval_path] if @eval_path && !files.include?(@eval_path)
        @rcb_release_mode ? files : ENGINE_SOURCE_FILES + files
      end

      def init_mtimes(path)
        return if @file_mtimes[path]

        take_change_stamp(path)
      end

      # The watch compares change stamps, not `mtime`: a time in whole seconds
      # is the same for two saves within one second, and the second text
      # would never load. nil for a missing file.
      def change_stamp(path)
        @ffi_file.change_stamp(path)
      end

      # The file as it is now counts as seen.
      def take_change_stamp(path)
        stamp = change_stamp(path)
        @file_mtimes[path] = { current: stamp, last: stamp }
      end

      # Not before the game's first tick nor between a reset and the next
      # tick, unless an error paused the game before it ticked (an --eval
      # file or `boot` that raised): the fix must still load, or nothing
      # would ever tick.
      def hotload_if_needed
        return if Kernel.tick_count < 0 && !(@load_status == :ready && paused_by_error_in && !@no_tick)

        hotload_source_files
        check_mailbox
      end

      def hotload_source_files
        @hotload_if_needed += 1
        return if @hotload_if_needed < SCAN_EVERY_CALLS

        @hotload_if_needed = 0
        files_to_reload.each { |path| reload_if_needed(path) }
        @console.enable
      end

      # A file whose queueing was refused (it loaded fewer than 60 global
      # ticks ago) keeps its old time, so the next scan tries it again and the
      # edit is not lost; a file that failed its check waits for the next edit.
      def reload_if_needed(path, force = false)
        init_mtimes(path)
        entry = @file_mtimes[path]
        entry[:current] = change_stamp(path)
        return nil if !force && entry[:current] == entry[:last]

        result = reload_ruby_file(path)
        on_load_succeeded(path) if result == true
        entry[:last] = entry[:current] unless result == :deferred
        nil
      end

      def on_load_succeeded(path)
        @files_reloaded << path
        @reloaded_files << path
        Trace.untrace_classes!
      end

      def check_mailbox
        if @mailbox_if_needed == :force
          reload_if_needed(MAILBOX, true)
          @mailbox_if_needed = 1
        else
          @mailbox_if_needed += 1
          timeout = @suppress_mailbox ? MAILBOX_EVERY_CALLS_SUPPRESSED : MAILBOX_EVERY_CALLS
          if @mailbox_if_needed % timeout == 0
            @mailbox_if_needed = 1
            reload_if_needed(MAILBOX)
          end
        end
      end

      # A write to the mailbox is looked at in the next call, not a second later.
      def hotload_on_write_file(path)
        @mailbox_if_needed = :force if path.to_s.include?("mailbox.rb")
        nil
      end

      def reset_all_mtimes
        (@file_mtimes.keys + files_to_reload).uniq.each { |path| take_change_stamp(path) }
      end

      # true when the file was queued (or needs no load), false when it failed,
      # :deferred when the queue refused it for now.
      def reload_ruby_file(path)
        ext = file_extension(path)
        return false unless ext == ".rb" || ext == ".rbc"
        return true if @suppress_hotload
        return failed_file_gone(path) if failed_file?(path) && !@ffi_file.path_exists(path)

        backup_create(path)
        text = @ffi_file.read(path) || ""
        if text.strip.empty?
          stop_waiting(path)
          # Start-up waits for the main file's load: an empty one loads as
          # the nothing it holds, so the game starts and its next save loads.
          mark_ruby_file_for_reload(path) if game_starting? && AsyncRequire::MAIN_FILES.include?(path)
          # So does a file that failed: what waits on it goes on.
          return true unless @awaited_requires.key?(path) || @broken_files.include?(path)
        end

        syntax = ext == ".rbc" ? AsyncRequire::SYNTAX_OK : @ffi_mrb.parse(text)
        if syntax == AsyncRequire::SYNTAX_OK
          return process_mailbox(path, text) if path.include?("mailbox.rb")
          return :deferred unless requeue_requirers_of(path) && mark_ruby_file_for_reload(path)

          log_debug("Marked #{path} for reload. (#{Kernel.global_tick_count})", "Engine")
          notify_subdued!
          true
        elsif game_starting?
          # Queued anyway so start-up can complete; the error is raised at the game's first tick.
          mark_ruby_file_for_reload(path)
          @main_rb_load_exception = { file: path, error: syntax }
          false
        else
          @broken_files << path unless @broken_files.include?(path)
          raise "** Failed to reload #{path}.\n#{syntax}\n\n"
        end
      rescue Exception => e
        pretty_print_exception_and_export!(e)
        pause_for_error!(e, path)
        @console.show(:exception)
        false
      end

      def failed_file?(path)
        @awaited_requires.key?(path) || @broken_files.include?(path)
      end

      # A deleted file is not queued: the loader would find nothing, and the
      # log would call it reloaded. What waits on it goes on waiting, and
      # holds the pause; a broken file that nothing waits on no longer does.
      def failed_file_gone(path)
        @broken_files.delete(path)
        waiting = @awaited_requires[path] || []
        line = waiting.empty? ? format(GONE, path, Kernel.global_tick_count, Kernel.tick_count) :
                                format(GONE_AWAITED, path, waiting.join(", "), Kernel.global_tick_count, Kernel.tick_count)
        log_info(line, "Engine")
        @awaited_requires.delete(path) if waiting.empty?
        unpause_unless_a_file_is_broken if @paused && @paused_by_error_in == path && waiting.empty?
        false
      end

      def game_starting?
        @load_status == :halvane_started || @load_status == :main_rb_first_time_load
      end

      def process_mailbox(path, text)
        copy = path.sub("mailbox.rb", "mailbox-processed/mailbox-#{Kernel.global_tick_count}.rb")
        write_file(path, "")
        write_file(copy, text)
        reload_if_needed(copy, true)
        true
      end
    end
  end
end
