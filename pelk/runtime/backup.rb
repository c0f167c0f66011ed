module TARVIK
  class Runtime
    # Copies of source files kept before each reload. Only the directory is
    # known yet; `backup_create` keeps no copy until source backups are built.
    module Backup
      def backup_directory
        "tmp/src_backup"
      end

      def backup_create(file)
        nil
      end
    end
  end
end
