module TARVIK
  class Runtime
    # The older sound API: `args.outputs.sounds` and the runtime's sound
    # queue. After each tick the queue becomes `args.audio` entries, so the
    # sounds play through the same reconciliation as everything else.
    module LegacySounds
      SOUND_KEY_PREFIX = "TARVIK_LEGACY_AUDIO_API_SOUND_"
      MUSIC_KEY = :TARVIK_LEGACY_AUDIO_API_MUSIC
      SOUND = 0
      MUSIC = 1
      STOP_MUSIC = 2

      def queue_sound(path)
        @sound_queue << [path, SOUND, 0]
        nil
      end

      def queue_music(path, repeat)
        return nil if path == @current_music

        @sound_queue << [path, MUSIC, repeat == true ? 1 : 0]
        @current_music = path
        nil
      end

      def stop_music
        @sound_queue << ["", STOP_MUSIC, 0]
        @current_music = nil
        nil
      end

      # A ".wav" plays once; ".ogg" and ".mp3" are music that repeats. By
      # now `Outputs#tick` has made every entry a Sound; a path that is not
      # a String is skipped.
      def dequeue_sounds(pass)
        sounds = pass.sounds
        return unless sounds.is_a?(Array)

        sounds.each do |sound|
          path = sound.respond_to?(:path) ? sound.path : sound
          next unless path.is_a?(String)

          if path.end_with?(".wav")
            queue_sound(path)
          elsif path.end_with?(".ogg") || path.end_with?(".mp3")
            queue_music(path, true)
          end
        end
        sounds.clear
      end

      def migrate_legacy_sounds
        @args.passes.each { |pass| dequeue_sounds(pass) }
        queue = @sound_queue.to_a
        @sound_queue = []
        queue.each do |path, type, repeat|
          case type
          when SOUND
            @legacy_sound_index += 1
            args.audio[:"#{SOUND_KEY_PREFIX}#{@legacy_sound_index}"] = { input: path }
          when MUSIC
            args.audio[MUSIC_KEY] = { input: path, looping: repeat != 0 }
          when STOP_MUSIC
            args.audio.delete(MUSIC_KEY)
          end
        end
        nil
      end

      # What a reset clears from `args.audio` includes the music, so the
      # same music may be queued again.
      def forget_legacy_music
        @current_music = nil
      end
    end
  end
end
